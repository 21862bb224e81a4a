// Shared between the decoder back-ends of platform/decode.
#pragma once

#include <memory>

#include "platform/decode/AudioDecoder.h"

std::unique_ptr<AudioDecoder> OpenMp3Path(const char* path);
std::unique_ptr<WaveBlockConverter> OpenMp3BlockConverter(const WAVEFORMATEX& format);
