// The program's string table and the maker's web address.
#pragma once

namespace tavrik {

// UTF-8 text of a string resource, or nullptr when there is none.
const char* FindResourceString(int id);

// The maker's web address: the text of the About box's link.
inline constexpr const char* kMakerAddress = "https://www.tavrik.example/";

}  // namespace tavrik
