#pragma once
// Interrupts a product being written: sends a signal to this process as soon as
// a hidden ".part" file (SafeFile's temporary) shows in a folder.

#include <QDir>
#include <QString>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <unistd.h>

// Sends `sig` to this process as soon as a file ending in ".part" shows in
// `folder` (the product being written), at most once.
class SignalDuringWrite
{
public:
    SignalDuringWrite(const QString& folder, int sig)
        : m_thread([this, folder, sig] {
              for (int i = 0; i < 60000 && !m_done; ++i) {
                  if (!QDir(folder).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty()) {
                      ::kill(::getpid(), sig);
                      m_sent = true;
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::microseconds(300));
              }
          })
    {
    }
    ~SignalDuringWrite() { join(); }
    bool join()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_sent;
    }

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_sent{false};
    std::thread m_thread;
};
