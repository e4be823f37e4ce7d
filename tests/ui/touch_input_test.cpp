#include <gtest/gtest.h>

#include <QLineEdit>

#include "ui/touch_input.h"

TEST(TouchInputTest, LinksIntoTheWindowLibrary)
{
    QLineEdit edit("12.5");
    EXPECT_EQ(edit.text(), "12.5");
}
