# Writes an assembler file that embeds files with .incbin and a C++ table that names them.
# Run as a script:  cmake -DOUT_DIR=... -DNAME=... -DBASE=... [-DFILES=a;b] [-DGLOB_DIR=dir] -P embed_files.cmake
# Each entry is served or looked up by its path relative to BASE.

string(REPLACE "|" ";" FILES "${FILES}")
if(GLOB_DIR)
  file(GLOB_RECURSE FILES LIST_DIRECTORIES false "${GLOB_DIR}/*")
  list(SORT FILES)
endif()

set(asm "")
set(table "")
set(index 0)
foreach(f IN LISTS FILES)
  file(RELATIVE_PATH rel "${BASE}" "${f}")
  set(sym "harvo_${NAME}_${index}")
  string(APPEND asm "  .section .rodata.${sym},\"a\"\n  .balign 16\n  .global ${sym}_start\n${sym}_start:\n  .incbin \"${f}\"\n  .global ${sym}_end\n${sym}_end:\n  .byte 0\n")
  string(APPEND table "  {\"${rel}\", ${sym}_start, ${sym}_end},\n")
  string(APPEND decls "extern \"C\" const unsigned char ${sym}_start[];\nextern \"C\" const unsigned char ${sym}_end[];\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND asm "  .section .note.GNU-stack,\"\",@progbits\n")

file(WRITE "${OUT_DIR}/${NAME}.S" "${asm}")
file(WRITE "${OUT_DIR}/${NAME}.cpp"
"// Generated at build time; lists the files embedded by ${NAME}.S.
#include \"embedded/embedded_file.hpp\"
${decls}
namespace harvo::embedded {
namespace {
const EmbeddedFile kFiles[] = {
${table}  {nullptr, nullptr, nullptr},
};
}  // namespace
std::span<const EmbeddedFile> ${NAME}() { return {kFiles, ${index}}; }
}  // namespace harvo::embedded
")
