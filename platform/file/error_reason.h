// Words for the error numbers the file services raise: English for the
// command line and logs, Serbian Latin for the window's sentences.
#pragma once

#include <string>

namespace tavrik {

// The system's English text ("Permission denied"), never translated by the
// user's locale, or the text of one of the file services' own reasons.
std::string EnglishErrorReason(int error);

// A short Serbian Latin reason ("pristup nije dozvoljen") for the errors
// users meet, to end a sentence such as "Datoteka „x“ ne može da se otvori: ";
// the English text for the rare others.
std::string SerbianErrorReason(int error);

}  // namespace tavrik
