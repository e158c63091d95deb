#include "mac/CoreGraphics.h"

#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mac/FileSystem.h"

class CGDataProviderObject {
 public:
  std::vector<unsigned char> bytes;
};

class CGImageObject {
 public:
  std::size_t width = 0;
  std::size_t height = 0;
};

CGDataProviderRef CGDataProviderCreateWithURL(CFURLRef url) {
  if (!url) return nullptr;
  const std::string hostPath = fileSystemHostPathForTesting(urlPathForPlatform(url));
  std::error_code error;
  if (!std::filesystem::is_regular_file(hostPath, error)) return nullptr;
  std::ifstream file(hostPath, std::ios::binary);
  if (!file) return nullptr;
  auto* provider = new CGDataProviderObject;
  provider->bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) {
    delete provider;
    return nullptr;
  }
  return provider;
}

void CGDataProviderRelease(CGDataProviderRef provider) { delete provider; }

CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef source, const CGFloat*, bool,
                                            CGColorRenderingIntent) {
  if (!source) return nullptr;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, source->bytes.data(), source->bytes.size()))
    return nullptr;
  // Decoding the pixels proves the whole file is sound, not only its header.
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  auto* result = new CGImageObject;
  result->width = image.width;
  result->height = image.height;
  return result;
}

std::size_t CGImageGetWidth(CGImageRef image) { return image ? image->width : 0; }
std::size_t CGImageGetHeight(CGImageRef image) { return image ? image->height : 0; }
void CGImageRelease(CGImageRef image) { delete image; }
