# cmake -DINPUT=module.so -DOUTPUT=image.cpp -P EmbedWebExtension.cmake
#
# Writes a source file that holds the web extension module's bytes and
# their SHA-256, so the program carries the module and writes it out itself.
file(READ "${INPUT}" hex HEX)
file(SHA256 "${INPUT}" sha256)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# One line of 32 bytes at a time keeps the file readable for a compiler's
# error messages.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
"// Made by the build from the web extension module.
#include \"platform/browser/webkit/WebExtensionImage.h\"

namespace platform::browser::webkit {

namespace {

alignas(16) const unsigned char kModule[${size}] = {
${bytes}
};

}  // namespace

std::string_view WebExtensionImage() { return {reinterpret_cast<const char*>(kModule), sizeof kModule}; }

std::string_view WebExtensionImageSha256() { return \"${sha256}\"; }

}  // namespace platform::browser::webkit
")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
