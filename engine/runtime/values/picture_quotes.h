// Quoted text in format pictures: FormatFloat and FormatDateTime take text in single or
// double quotes as written. A scan feeds each character to one PictureQuotes, which says
// whether it is picture, a quote mark, or quoted text; a quote ends at the next mark of its
// own kind.
#pragma once

namespace kv::engine {

enum class PictureChar {
  Picture,  // outside quotes: a placeholder, a separator or a literal character
  Mark,     // the quote that opens or closes quoted text
  Quoted    // a character inside quotes, taken as written
};

class PictureQuotes {
 public:
  PictureChar next(char c) {
    if (quote_) {
      if (c != quote_) return PictureChar::Quoted;
      quote_ = 0;
      return PictureChar::Mark;
    }
    if (c != '\'' && c != '"') return PictureChar::Picture;
    quote_ = c;
    return PictureChar::Mark;
  }

 private:
  char quote_ = 0;
};

}  // namespace kv::engine
