// Test entry point: quiet logs, headless SDL drivers, then GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/storage/SaveWriter.h"

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    platform::Log::SetQuiet(true);
    // Files are written before each call returns, so a test may look at them at once; the
    // writer's own tests and the headless game runs use the writer thread.
    platform::SaveWriter::SetMode(platform::SaveWriter::Mode::INLINE);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
