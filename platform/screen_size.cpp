/*
 * Keeps one screen-size provider in a function-local static. Installing a provider swaps it in and
 * returns the old one; asking without any provider gives 0 x 0.
 */
#include "platform/screen_size.h"

#include <utility>

namespace kv {
namespace {

ScreenSizeProvider& installed() {
  static ScreenSizeProvider provider;
  return provider;
}

}  // namespace

ScreenSizeProvider setScreenSizeProvider(ScreenSizeProvider provider) {
  return std::exchange(installed(), std::move(provider));
}

ScreenSize screenSize() {
  const ScreenSizeProvider& provider = installed();
  return provider ? provider() : ScreenSize{};
}

}  // namespace kv
