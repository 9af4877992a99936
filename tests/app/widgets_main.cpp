// One executable for the program's widgets: every test class runs, and any failure fails it.
#include <QApplication>

#include "widget_tests.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    using namespace lumivo::app::test;
    int failed = 0;
    for (auto run : {RunSmoothImageTests, RunSummaryDialogTests, RunAboutDialogTests, RunOrientationTests,
                     RunRunReportTests}) {
        if (run(argc, argv) != 0) ++failed;
    }
    return failed == 0 ? 0 : 1;
}
