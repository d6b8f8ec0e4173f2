// The application object: creating the main form, running and ending the loop.
#include <gtest/gtest.h>

#include <QTimer>

#include "TestForm.h"
#include "components/Application.h"

namespace tabulix::test {
namespace {

class CreatedForm : public TestForm {
  public:
    CreatedForm() {
        OnCreate = [this] {
            loadedAtCreate = IsLoaded();
            changesAtCreate = changes;
        };
    }
    bool loadedAtCreate = false;
    int changesAtCreate = -1;
};

// The one test that runs the application's loop: closing the main form ends it for good.
TEST(Application, CreatesTheMainFormAndRunsUntilItCloses) {
    ASSERT_EQ(Application->MainForm(), nullptr);
    CreatedForm* form = nullptr;
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Application->MainForm(), form);
    EXPECT_TRUE(form->loadedAtCreate);
    EXPECT_EQ(form->changesAtCreate, 0);
    EXPECT_EQ(Application->CreateForm<TestForm>() == Application->MainForm(), false);

    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = form->isVisible();
        form->BitBtn1->click();
    });
    Application->Run();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Application->Terminated());
    Application->Run();  // returns at once
}

}  // namespace
}  // namespace tabulix::test
