# Writes OUTPUT, a C++ source defining sign_in_logo_png() over the bytes of
# INPUT. Run at build time: cmake -DINPUT=... -DOUTPUT=... -P embed_logo.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
       "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}"
"// Generated from sign_in_logo.png by embed_logo.cmake; do not edit.
#include \"google/sign_in_logo.h\"

namespace orvane {
namespace {

constexpr unsigned char kLogo[] = {
    ${bytes}
};

}  // namespace

std::string_view sign_in_logo_png() {
  return {reinterpret_cast<const char*>(kLogo), sizeof kLogo};
}

}  // namespace orvane
")
