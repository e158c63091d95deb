// CoreGraphics: the data-provider and image calls through which the plug-in learns the pixel
// size of a PNG picture among its resources.
//
// A data provider made from a file URL holds the file's bytes (the path taken in the file
// system of FileSystem.h); the PNG image made from it is decoded with libpng and knows its
// width and height. Release both with CGDataProviderRelease and CGImageRelease.
#pragma once

#include <cstddef>

#include "mac/Bundle.h"
#include "mac/CFBase.h"

class CGDataProviderObject;
using CGDataProviderRef = CGDataProviderObject*;
class CGImageObject;
using CGImageRef = CGImageObject*;
using CGFloat = double;

enum CGColorRenderingIntent : int { kCGRenderingIntentDefault = 0 };

// The bytes of the file the URL names; null for a null URL or a file that cannot be read.
CGDataProviderRef CGDataProviderCreateWithURL(CFURLRef url);
void CGDataProviderRelease(CGDataProviderRef provider);

// The provider's bytes decoded as PNG; null when they are not a PNG image libpng can read.
CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef source, const CGFloat* decode,
                                            bool shouldInterpolate, CGColorRenderingIntent intent);
std::size_t CGImageGetWidth(CGImageRef image);
std::size_t CGImageGetHeight(CGImageRef image);
void CGImageRelease(CGImageRef image);
