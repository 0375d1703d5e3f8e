// The line renderer, row text with block depth, and row looks.
#include "editor/core/render.h"
#include "editor/core/settings.h"

#include <gtest/gtest.h>

using namespace velmo;

TEST(RenderLine, StartsWithOptionWords)
{
    EXPECT_EQ(RenderLine(4, QStringLiteral("notepad.exe|NFW")), QStringLiteral("notepad.exe (Aktivieren, Warten)"));
}
