# Writes OUT, a C++ source whose shipped_label_alphabet() returns the text of IN (the issue's
# labels.txt), or nothing when there is no such file.
set(text "")
if(EXISTS "${IN}")
  file(READ "${IN}" text)
endif()
file(WRITE "${OUT}"
     "// Generated from the issue's labels.txt at build time; do not edit.\n"
     "#include \"tools/issue/label.hpp\"\n\n"
     "std::string_view vgazine::tools::shipped_label_alphabet() {\n"
     "  return R\"labels(${text})labels\";\n}\n")
