// The reader of language files.
#include "outside/typecat/language_file.h"

#include "platform/strings.h"

namespace typecat {

bool ReadLanguageFile(std::string_view text, LanguageFile& file, ReadError& error) {
  return ReadChecked(error, [&] {
    Scanner in(text);
    in.ExpectHeader("strings");
    while (!in.AtEnd()) {
      // Numbers run 1, 2, 3, ... so that a reference by index reads as it is written.
      std::size_t expected = file.strings.size() + 1;
      int line = in.Line();
      if (in.ReadInteger("a string number", 1, UINT32_MAX) != int64_t(expected))
        throw FormatError(line, plat::Format("string number %zu expected", expected));
      std::string joined;
      do {
        if (in.Peek().kind != Token::kString)
          in.Fail("a quoted string expected");
        joined += in.Next().text;
        if (joined.size() > kMaxStringLength)
          in.Fail(plat::Format("a string longer than %zu bytes", kMaxStringLength));
      } while (in.Peek().kind == Token::kString);
      in.ExpectMark(';');
      file.strings.push_back(std::move(joined));
    }
  });
}

} // namespace typecat
