/*
 * Runs the one global application object; its result is the exit code.
 */
#include "ui/converter_app.h"

namespace {
tavrik::CConverterApp theApp;
}  // namespace

int main(int argc, char** argv) { return theApp.Run(argc, argv); }
