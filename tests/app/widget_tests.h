// The widget test classes, each run by widgets_main.cpp inside one QApplication.
#pragma once

namespace lumivo::app::test {

int RunSmoothImageTests(int argc, char** argv);
int RunSummaryDialogTests(int argc, char** argv);
int RunAboutDialogTests(int argc, char** argv);
int RunOrientationTests(int argc, char** argv);
int RunRunReportTests(int argc, char** argv);

}  // namespace lumivo::app::test
