// The dialog layer in one include.
#pragma once

#include "platform/qt/dialog.h"
#include "platform/qt/error_report.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/message_box.h"
#include "platform/qt/preview_pane.h"
#include "platform/qt/shell.h"
#include "platform/qt/win_app.h"
#include "platform/qt/wnd.h"
