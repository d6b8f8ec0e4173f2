// What assistive technology is told of the controls, through Qt's accessibility interfaces.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "TestForm.h"

namespace tabulix::test {
namespace {

TEST(Accessibility, TheFieldIsASpinButtonNamedByItsLabelWithItsValueAndBounds) {
    TestForm form;
    ASSERT_TRUE(form.Open());
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(form.SpinEdit1);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role(), QAccessible::SpinBox);
    EXPECT_EQ(field->text(QAccessible::Name), "桁数");
    QAccessibleValueInterface* value = field->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 4);
    EXPECT_EQ(value->minimumValue().toInt(), 1);
    EXPECT_EQ(value->maximumValue().toInt(), 4);
    ASSERT_NE(field->textInterface(), nullptr);
    EXPECT_EQ(field->textInterface()->text(0, field->textInterface()->characterCount()), "4");

    // The label is related to the field both ways.
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(form.Label1);
    const auto labels = field->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].first, label);
    const auto labelled = label->relations(QAccessible::Labelled);
    ASSERT_EQ(labelled.size(), 1);
    EXPECT_EQ(labelled[0].first, field);

    // Set through assistive technology, the value is the field's: clamped, and a real change.
    form.changes = 0;
    value->setCurrentValue(9);
    EXPECT_EQ(form.SpinEdit1->Text(), "4");
    EXPECT_EQ(form.changes, 0);
    value->setCurrentValue(2);
    EXPECT_EQ(form.SpinEdit1->Text(), "2");
    EXPECT_EQ(form.changes, 1);
    EXPECT_EQ(value->currentValue().toInt(), 2);
}

// The field's arrow buttons are parts of it: the form's client area holds the label, the button and the
// field, nothing else.
TEST(Accessibility, TheArrowButtonsAreNoObjectsOfTheirOwn) {
    TestForm form;
    ASSERT_TRUE(form.Open());
    QAccessibleInterface* client = QAccessible::queryAccessibleInterface(form.ClientArea());
    ASSERT_NE(client, nullptr);
    QList<QObject*> children;
    for (int i = 0; i < client->childCount(); ++i)
        children.append(client->child(i)->object());
    EXPECT_EQ(children, (QList<QObject*>{form.Label1, form.BitBtn1, form.SpinEdit1}));
    for (QObject* child : children)
        EXPECT_EQ(client->indexOfChild(QAccessible::queryAccessibleInterface(child)),
                  children.indexOf(child));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.SpinEdit1)->childCount(), 0);
}

}  // namespace
}  // namespace tabulix::test
