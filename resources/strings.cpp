/*
 * Gives the constant text that belongs to a string's resource number.
 */
#include "resources/strings.h"

#include "resources/resource_ids.h"

namespace tavrik {

const char* FindResourceString(int id) {
  switch (id) {
    case IDS_ABOUTBOX: return "&O programu...";
    default: return nullptr;
  }
}

}  // namespace tavrik
