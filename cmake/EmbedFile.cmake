# Turns one file into a C++ byte array (run with cmake -P at build time).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the one huge line so compilers and editors stay comfortable.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}: do not edit.
namespace ${NAMESPACE}::detail
{
extern const unsigned char ${SYMBOL}_data[];
extern const int ${SYMBOL}_size;
alignas(8) const unsigned char ${SYMBOL}_data[] = {
${bytes}
0 };
const int ${SYMBOL}_size = ${size};
}
")
