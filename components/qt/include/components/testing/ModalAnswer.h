#pragma once
// Test help for modal prompts and boxes: answers the modal dialogs that open while it lives, in order.
//
//     ModalAnswer answer({
//         [](QWidget* d) { AcceptFileDialog(d, "/tmp/x/in.bin"); },      // the open prompt
//         [](QWidget* d) { EXPECT_EQ(MessageBoxText(d), "..."); ClickOk(d); },
//     });
//     Form1->LOAD1->Action()->trigger();
//     EXPECT_EQ(answer.Answered(), 2);
//
// Each answer is called once with the next new modal widget (QApplication::activeModalWidget()) once it is
// visible. A watchdog rejects any modal dialog still unanswered after `watchdog`, and one that appears
// when no answers are left, so no test hangs; Unexpected() counts those.

#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace tabulix::testing {

class ModalAnswer {
  public:
    using Answer = std::function<void(QWidget* dialog)>;
    explicit ModalAnswer(std::vector<Answer> answers,
                         std::chrono::milliseconds watchdog = std::chrono::milliseconds(10000));
    ~ModalAnswer();
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    int Answered() const { return answered_; }
    // Dialogs that no answer was left for, or that the watchdog closed.
    int Unexpected() const { return unexpected_; }

  private:
    void Poll();

    std::vector<Answer> answers_;
    std::chrono::milliseconds watchdog_;
    QTimer poll_;
    int answered_ = 0;
    int unexpected_ = 0;
    qint64 waitingSince_ = 0;
};

// For a file prompt: types path into the name field and accepts.
void AcceptFileDialog(QWidget* dialog, const QString& path);
// For a file prompt: accepts it with the name it shows, as pressing Enter would.
void AcceptAsShown(QWidget* dialog);
// Rejects (cancels) any dialog.
void CancelDialog(QWidget* dialog);
// For a message box: its text, its caption, and pressing its OK button.
std::string MessageBoxText(QWidget* dialog);
std::string DialogCaption(QWidget* dialog);
void ClickOk(QWidget* dialog);

}  // namespace tabulix::testing
