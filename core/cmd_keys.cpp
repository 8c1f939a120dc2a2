/*
 * Makes the two code-page-932 layer names once, at first call, and spells the numbered Select
 * keys.
 */
#include "core/cmd_keys.h"

#include "platform/cp932.h"

namespace core::cmdkeys {

const std::string& BackgroundLayerName() {
    static const std::string name = plat::J("背景レイヤー");
    return name;
}

const std::string& TextLayerName() {
    static const std::string name = plat::J("テキストレイヤー");
    return name;
}

namespace Select {

// The number follows the prefix with nothing between: Text(3) gives "Select.Text3".
std::string Text(int32_t n) { return TextPrefix + plat::IntToStr(n); }
std::string Page(int32_t n) { return PagePrefix + plat::IntToStr(n); }

}  // namespace Select

}  // namespace core::cmdkeys
