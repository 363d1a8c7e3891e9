// vgazine-make-man: writes a man page from its written parts (a roff template) and the program's
// own --help texts, so that the options listed never drift from the program. Run at build time.
//   vgazine-make-man TEMPLATE OUT VERSION MAIN_HELP [COMMAND_HELP...]
// In TEMPLATE, @VERSION@ is replaced by VERSION, and a line that is only @SYNOPSIS@, @OPTIONS@ or
// @COMMANDS@ by the synopsis (one line per command, or the program's own), the program's options,
// or a subsection per command with its description and options. The help texts are as CLI11
// prints them: description, "Usage:" line, "Positionals:", "Options:", "Subcommands:", footer;
// an entry's description starts at column 30, on the next line when the name is longer.
#include <cstddef>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Entry {
  std::string name;      // "-o,--output" or "ISSUE_DIR"
  std::string argument;  // "IMAGE", empty for a flag
  std::string range;     // "1..16" when the option checks a range
  std::string text;
  bool required = false;
  bool positional = false;
};

struct Help {
  std::string description;
  std::string usage;  // "vgazine-tool build [OPTIONS] ISSUE_DIR"
  std::vector<Entry> entries;
  std::vector<std::string> commands;
};

constexpr std::size_t kColumn = 30;

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool starts_with(const std::string& s, const std::string& p) {
  return s.rfind(p, 0) == 0;
}

// "-o,--output IMAGE:FILE REQUIRED Excludes: --x" into the entry's name, argument and flags.
Entry parse_name(std::string column, bool positional) {
  Entry e;
  e.positional = positional;
  if (const auto x = column.find(" Excludes:"); x != std::string::npos) column.resize(x);
  if (const auto n = column.find(" Needs:"); n != std::string::npos) column.resize(n);
  if (const auto r = column.find(" REQUIRED"); r != std::string::npos) {
    e.required = true;
    column.erase(r, 9);
  }
  column = trim(column);
  const auto space = column.find(' ');
  e.name = column.substr(0, space);
  if (space != std::string::npos) {
    std::string type = trim(column.substr(space + 1));
    if (const auto in = type.find(" in ["); in != std::string::npos) {
      const auto dash = type.find(" - ", in);
      const auto end = type.find(']', in);
      if (dash != std::string::npos && end != std::string::npos) {
        e.range = type.substr(in + 5, dash - in - 5) + ".." + type.substr(dash + 3, end - dash - 3);
      }
    }
    e.argument = type.substr(0, type.find(':'));
  }
  if (positional) e.argument.clear();
  return e;
}

Help parse(const std::string& text) {
  Help h;
  std::istringstream in(text);
  std::string line, section;
  bool first = true;
  while (std::getline(in, line)) {
    if (first) {
      h.description = line;
      first = false;
      continue;
    }
    if (starts_with(line, "Usage: ")) {
      h.usage = line.substr(7);
      continue;
    }
    if (line.empty()) {
      if (section == "Subcommands:" || !h.entries.empty()) section = "footer";
      continue;
    }
    if (line == "Positionals:" || line == "Options:" || line == "Subcommands:") {
      section = line;
      continue;
    }
    if (section == "footer" || section.empty()) continue;
    const bool continued = starts_with(line, std::string(kColumn, ' '));
    if (section == "Subcommands:") {
      if (!continued) h.commands.push_back(trim(line.substr(0, line.find("  ", 2))));
      continue;
    }
    if (continued) {
      if (!h.entries.empty()) {
        Entry& e = h.entries.back();
        e.text += (e.text.empty() ? "" : " ") + trim(line);
      }
      continue;
    }
    // The name column is padded to column 30 and the description follows it; a longer name stands
    // alone on its line.
    const bool alone = line.size() < kColumn || line[kColumn - 1] != ' ';
    Entry e = parse_name(alone ? line : line.substr(0, kColumn), section == "Positionals:");
    if (!alone) e.text = trim(line.substr(kColumn));
    h.entries.push_back(e);
  }
  return h;
}

// Text as roff: backslashes escaped, "-" of options as the minus sign, no line starting a request.
std::string roff(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '-' || s[i - 1] == ',' ||
                            s[i - 1] == '(' || s[i - 1] == '[' || s[i - 1] == '|')) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string upper_first(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

std::string sentence(std::string s) {
  s = upper_first(s);
  if (!s.empty() && s.back() != '.') s += '.';
  return s;
}

// "-o,--output" as "\fB\-o\fR, \fB\-\-output\fR".
std::string bold_names(const std::string& names) {
  std::string out;
  std::size_t start = 0;
  while (start <= names.size()) {
    const auto comma = names.find(',', start);
    const std::string one = names.substr(start, comma - start);
    if (!out.empty()) out += ", ";
    out += "\\fB" + roff(one) + "\\fR";
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

bool is_help(const Entry& e) {
  return e.name == "-h,--help";
}

// The longest of an option's names, for the synopsis.
std::string long_name(const std::string& names) {
  const auto comma = names.rfind(',');
  return comma == std::string::npos ? names : names.substr(comma + 1);
}

std::string synopsis(const Help& h) {
  // The program and command words of the usage line, up to its first bracket or argument.
  std::istringstream words(h.usage);
  std::string word, head;
  while (words >> word && word[0] != '[' && word.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != 0) {
    head += (head.empty() ? "" : " ") + word;
  }
  std::string out = ".SY \"" + roff(head) + "\"\n";
  // Options first, then the positional arguments, as a command is written.
  std::vector<Entry> entries;
  for (const bool positional : {false, true}) {
    for (const Entry& e : h.entries) {
      if (e.positional == positional && !is_help(e) && e.name != "--version") entries.push_back(e);
    }
  }
  for (const Entry& e : entries) {
    std::string item;
    if (e.positional) {
      item = e.name;
    } else {
      item = "\\fB" + roff(long_name(e.name)) + "\\fR";
      if (!e.argument.empty()) item += " \\fI" + e.argument + "\\fR";
    }
    if (!e.required) item = "[" + item + "]";
    out += item + "\n";
  }
  return out + ".YS\n";
}

std::string options(const Help& h) {
  std::string out;
  for (const Entry& e : h.entries) {
    out += ".TP\n";
    if (e.positional) {
      out += "\\fI" + e.name + "\\fR\n";
    } else {
      out += bold_names(e.name);
      if (!e.argument.empty()) out += " \\fI" + e.argument + "\\fR";
      out += "\n";
    }
    std::string text = sentence(e.text);
    if (!e.range.empty()) text += " " + e.argument + " is " + e.range + ".";
    out += roff(text) + "\n";
  }
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: vgazine-make-man TEMPLATE OUT VERSION MAIN_HELP [COMMAND_HELP...]\n";
    return 2;
  }
  try {
    const std::string version = argv[3];
    const Help main_help = parse(read_file(argv[4]));
    std::vector<Help> commands;
    for (int i = 5; i < argc; ++i) commands.push_back(parse(read_file(argv[i])));

    std::string page;
    std::istringstream in(read_file(argv[1]));
    std::string line;
    while (std::getline(in, line)) {
      if (line == "@SYNOPSIS@") {
        if (commands.empty()) page += synopsis(main_help);
        for (const Help& c : commands) page += synopsis(c);
      } else if (line == "@OPTIONS@") {
        page += options(main_help);
      } else if (line == "@COMMANDS@") {
        for (const Help& c : commands) {
          std::istringstream words(c.usage);
          std::string program, name;
          words >> program >> name;
          page += ".SS " + name + "\n" + roff(sentence(c.description)) + "\n";
          Help shown = c;
          std::erase_if(shown.entries, is_help);
          page += options(shown);
        }
      } else {
        for (std::size_t at; (at = line.find("@VERSION@")) != std::string::npos;) {
          line.replace(at, 9, version);
        }
        page += line + "\n";
      }
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << page;
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "vgazine-make-man: " << e.what() << "\n";
    return 2;
  }
  return 0;
}
