// Entry point of every test program: a QApplication on the offscreen
// platform (unless the environment names another), the build's Resources
// folder as the program's pictures (likewise), the exporters' settings
// dialog as the program hands it over, then GoogleTest.
#include "platform/media/export/MovieExporter.h"
#include "platform/media/player/EditExportSettings.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("CORVANTEL_RESOURCES"))
        setenv("CORVANTEL_RESOURCES", CORVANTEL_TEST_RESOURCES, 1);
    QApplication app(argc, argv);
    media::MovieExporter::SetDefaultSettingsEditor(media::EditExportSettings);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
