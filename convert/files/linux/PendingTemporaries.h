#pragma once
// The temporary files the signal handler removes (SignalCleanup.cpp), as the replacement publishes them
// (FileReplacement.cpp, Commit.cpp). Inside the file layer only.

#include <signal.h>
#include <string>

namespace tabulix::linux_files {

// The slot now holding name in folder for the handler, or -1 where all are taken.
int Publish(int folder, const std::string& name);
// Frees the slot index (none for -1), and sets it to -1.
void Unpublish(int& index);

// Holds every signal back while a temporary file is created and published, or put in place and
// unpublished, so that no handler can come between the two and leave a file nobody knows of.
class SignalsHeld {
  public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

}  // namespace tabulix::linux_files
