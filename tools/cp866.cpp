// Code page conversion through iconv(3).
#include "tools/cp866.hpp"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace vgazine::tools {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of `in`; on an invalid or unconvertible sequence returns its byte offset.
  std::optional<std::size_t> run(std::string_view in, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buf[256];
    while (left > 0) {
      char* dst = buf;
      std::size_t room = sizeof buf;
      const std::size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, static_cast<std::size_t>(dst - buf));
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
        return static_cast<std::size_t>(src - in.data());
      }
    }
    return std::nullopt;
  }

 private:
  iconv_t cd_;
};

std::size_t utf8_char_size(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 6) return 2;
  if ((lead >> 4) == 14) return 3;
  if ((lead >> 3) == 30) return 4;
  return 1;
}

}  // namespace

int utf8_length(std::string_view utf8) {
  int n = 0;
  for (std::size_t i = 0; i < utf8.size(); i += utf8_char_size(static_cast<unsigned char>(utf8[i])))
    ++n;
  return n;
}

std::optional<std::size_t> invalid_utf8_offset(std::string_view text) {
  Converter conv("UTF-32LE", "UTF-8");
  std::string out;
  return conv.run(text, out);
}

Cp866Result utf8_to_cp866(std::string_view utf8) {
  // The marker becomes NUL first; iconv passes NUL bytes through like any other character.
  std::string in;
  for (std::size_t i = 0; i < utf8.size();) {
    if (utf8.substr(i, kNulMarker.size()) == kNulMarker) {
      in.push_back('\0');
      i += kNulMarker.size();
    } else {
      in.push_back(utf8[i++]);
    }
  }
  Converter conv("CP866", "UTF-8");
  std::string out;
  Cp866Result result;
  // Past each character it lacks, the conversion goes on, so that all of them are found.
  std::size_t from = 0;
  while (const auto bad = conv.run(std::string_view(in).substr(from), out)) {
    const std::size_t at = from + *bad;
    Cp866Miss miss;
    miss.column = utf8_length(std::string_view(in).substr(0, at)) + 1;
    miss.character = in.substr(at, utf8_char_size(static_cast<unsigned char>(in[at])));
    miss.substitute = usual_substitute(miss.character);
    result.missing.push_back(std::move(miss));
    from = at + result.missing.back().character.size();
  }
  if (!result.missing.empty()) {
    result.bad_column = result.missing.front().column;
    result.bad_character = result.missing.front().character;
    return result;
  }
  result.bytes.assign(out.begin(), out.end());
  return result;
}

namespace {

struct Substitute {
  std::string_view character, instead;
};
constexpr Substitute kUsual[] = {
    {"\u2014", "-"},  {"\u2013", "-"},   {"\u2012", "-"},  {"\u2010", "-"},  {"\u2011", "-"},
    {"\u2212", "-"},  {"\u2026", "..."}, {"\u00AB", "\""}, {"\u00BB", "\""}, {"\u201C", "\""},
    {"\u201D", "\""}, {"\u201E", "\""},  {"\u201F", "\""}, {"\u2033", "\""}, {"\u2018", "'"},
    {"\u2019", "'"},  {"\u201A", "'"},   {"\u2032", "'"},  {"\u00A0", " "},  {"\u2009", " "},
    {"\u202F", " "},  {"\u2002", " "},   {"\u2003", " "},  {"\u00D7", "x"},  {"\u2264", "<="},
    {"\u2265", ">="},
};

}  // namespace

std::string_view usual_substitute(std::string_view character) {
  for (const auto& s : kUsual)
    if (s.character == character) return s.instead;
  return {};
}

std::string substitute_usual(std::string_view utf8, int& count) {
  std::string out;
  count = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n =
        std::min(utf8_char_size(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    const std::string_view c = utf8.substr(i, n);
    const std::string_view instead = usual_substitute(c);
    if (instead.empty()) {
      out += c;
    } else {
      out += instead;
      ++count;
    }
    i += n;
  }
  return out;
}

std::string substitute_hint(std::string_view character) {
  const std::string_view instead = usual_substitute(character);
  if (instead.empty()) return {};
  return "; write " + (instead == " " ? std::string("a space") : std::string(instead)) +
         " instead (wrap --substitute does)";
}

std::string cp866_to_utf8(const std::vector<std::uint8_t>& bytes) {
  Converter conv("UTF-8", "CP866");
  std::string out;
  std::string chunk;
  for (std::uint8_t b : bytes) {
    if (b == 0) {
      if (!chunk.empty() && conv.run(chunk, out))
        throw std::runtime_error("iconv failed on code page 866");
      chunk.clear();
      out += kNulMarker;
    } else {
      chunk.push_back(static_cast<char>(b));
    }
  }
  if (!chunk.empty() && conv.run(chunk, out))
    throw std::runtime_error("iconv failed on code page 866");
  return out;
}

}  // namespace vgazine::tools
