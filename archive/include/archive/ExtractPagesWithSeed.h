#pragma once

#include <cstdint>
#include <functional>

#include "platform/system/Text.h"

namespace SimExe {

// How many folder names ExtractPages draws before it gives up: a drawn name
// that is already taken is never used, the next draw is tried instead.
constexpr int kFolderNameAttempts = 100;

// ExtractPages with the generator seeded from seed instead of the time of
// day (milliseconds since midnight, UTC), so that the drawn names can be
// known in advance.
void ExtractPagesWithSeed(platform::system::WideString& folderPath, std::uint32_t seed,
                          const std::function<void()>& processMessages = {});

// BeginExtractPages with the generator seeded from seed.
void BeginExtractPagesWithSeed(std::uint32_t seed);

}  // namespace SimExe
