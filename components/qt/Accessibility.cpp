/*
 * Presents a form's controls to assistive technology through Qt's accessibility interfaces.
 * Interface() is the factory Qt asks about an object: it answers for numeric fields and for a
 * form's client area, and returns null for the rest. The two classes keep no state of their own;
 * they read the live widget on each call, so nothing has to be kept in step with it. Text edits
 * all end in replaceText(), which hands the field its whole new text. Changes of value are
 * announced by a connection that Interface() makes together with the field's interface.
 */
#include "components/qt/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

#include "components/Forms.h"
#include "components/SpinEdit.h"

namespace tabulix::detail {

namespace {

// The field as a spin button. Its text stays readable and editable as a line edit's is; text put in through
// assistive technology is pasted text, not typed keys (components/Rules.h).
class AccessibleSpinEdit : public QAccessibleWidget,
                           public QAccessibleValueInterface,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
  public:
    explicit AccessibleSpinEdit(TSpinEdit* field) : QAccessibleWidget(field, QAccessible::SpinBox) {}

    // The cast holds because Interface() makes this object only for a widget that dynamic_cast has
    // shown to be a TSpinEdit.
    TSpinEdit* Field() const { return static_cast<TSpinEdit*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        switch (type) {
            case QAccessible::ValueInterface:
                // Each base lies at its own address within the object, so the pointer is cast to
                // the requested interface before it becomes a void*; a bare "this" would point Qt
                // at the wrong base.
                return static_cast<QAccessibleValueInterface*>(this);
            case QAccessible::TextInterface:
                return static_cast<QAccessibleTextInterface*>(this);
            case QAccessible::EditableTextInterface:
                return static_cast<QAccessibleEditableTextInterface*>(this);
            default:
                return QAccessibleWidget::interface_cast(type);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !Field()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        // The text as it stands: "$1F" is given as "$1F", while currentValue() gives a number.
        if (kind == QAccessible::Value)
            return Field()->text();
        return QAccessibleWidget::text(kind);
    }

    // The arrow buttons are drawn parts of the field.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // Value: what the field reads as, its bounds and its step. Setting it is a step to that value.
    QVariant currentValue() const override { return Field()->Value(); }
    void setCurrentValue(const QVariant& value) override { Field()->SetValue(value.toInt()); }
    QVariant maximumValue() const override { return Field()->MaxValue(); }
    QVariant minimumValue() const override { return Field()->MinValue(); }
    QVariant minimumStepSize() const override { return Field()->Increment(); }

    // Text.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // Index 0 is the one selection a line edit can have, and the end is exclusive: "34"
        // selected in "1234" gives 2 and 4. Another index, or no selection, leaves both at 0.
        if (index == 0 && Field()->hasSelectedText()) {
            *start = Field()->selectionStart();
            *end = *start + Field()->selectedText().size();
        }
    }
    int selectionCount() const override { return Field()->hasSelectedText() ? 1 : 0; }
    // With room for one selection only, adding one replaces the one there.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0)
            Field()->deselect();
    }
    // QLineEdit wants a length where the interface gives an end: 2 to 5 becomes start 2, length 3.
    void setSelection(int, int start, int end) override { Field()->setSelection(start, end - start); }
    int cursorPosition() const override { return Field()->cursorPosition(); }
    void setCursorPosition(int position) override { Field()->setCursorPosition(position); }
    QString text(int start, int end) const override { return Field()->text().mid(start, end - start); }
    int characterCount() const override { return Field()->text().size(); }
    QRect characterRect(int offset) const override {
        // The text is left-aligned and fits the field, so a character lies where its offset's advance puts
        // it.
        TSpinEdit* field = Field();
        QStyleOptionFrame option;
        option.initFrom(field);
        const QRect contents = field->style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &option, field)
                                   .marginsRemoved(field->textMargins());
        const QFontMetrics metrics(field->font());
        const QString text = field->text();
        const int x = contents.x() + metrics.horizontalAdvance(text.left(offset));
        // The offset just past the last character is a valid caret place: it has a position but no
        // width.
        const int width = offset < text.size() ? metrics.horizontalAdvance(text.at(offset)) : 0;
        // Centred vertically: contents 20 pixels high with a font 14 high leave 3 above the text.
        const int y = contents.y() + (contents.height() - metrics.height()) / 2;
        return QRect(field->mapToGlobal(QPoint(x, y)), QSize(width, metrics.height()));
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Field()->cursorPositionAt(Field()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        // The whole text is one run without attributes, hence the range from 0 to its end.
        return {};
    }

    // Editable text.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        QString changed = Field()->text();
        // An insertion comes as an empty range and a deletion as an empty text: replacing 1 to 2
        // of "120" with "5" gives "150", with nothing "10".
        changed.replace(start, end - start, text);
        Field()->SetText(changed.toStdString());
    }
};

// A form's client area without the parts of its controls (the field's arrow buttons, which are widgets of
// their own beside it).
class AccessibleClientArea : public QAccessibleWidget {
  public:
    using QAccessibleWidget::QAccessibleWidget;

    int childCount() const override { return static_cast<int>(Children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = Children();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index])
                                                     : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? static_cast<int>(Children().indexOf(child->object())) : -1;
    }

  private:
    // The one list behind childCount(), child() and indexOfChild(), so that their indexes agree;
    // it is rebuilt on each call and follows controls that come and go.
    QList<QWidget*> Children() const {
        const QList<QWidget*> all = widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QList<QWidget*> parts;
        // The buttons are collected in a pass of their own, since a button may stand before its
        // field in the list.
        for (QWidget* child : all)
            if (auto* field = dynamic_cast<TSpinEdit*>(child)) {
                parts.append(field->UpButton());
                parts.append(field->DownButton());
            }
        QList<QWidget*> children;
        for (QWidget* child : all)
            if (!child->isWindow() && !parts.contains(child))
                children.append(child);
        return children;
    }
};

// Decides by the object's real type and ignores the class name Qt passes. Null means "not ours":
// Qt then goes on to its other factories.
QAccessibleInterface* Interface(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (auto* field = dynamic_cast<TSpinEdit*>(widget)) {
        // Its value changes with its text: tell assistive technology, as a spin button does.
        QObject::connect(field, &QLineEdit::textChanged, field, [field] {
            // Spares reading the value on each keystroke while no assistive technology is
            // listening.
            if (!QAccessible::isActive())
                return;
            QAccessibleValueChangeEvent event(field, field->Value());
            QAccessible::updateAccessibility(&event);
        });
        return new AccessibleSpinEdit(field);
    }
    // A widget without a parent gives a null form here, which ends the test before ClientArea() is
    // called.
    if (auto* form = dynamic_cast<TForm*>(widget->parentWidget()); form && form->ClientArea() == widget)
        return new AccessibleClientArea(widget, QAccessible::Client);
    return nullptr;
}

}  // namespace

void InstallAccessibility() {
    // Qt asks the factory installed last first. It also caches the interfaces it has made, so this
    // must run before any control is queried.
    QAccessible::installFactory(&Interface);
}

}  // namespace tabulix::detail
