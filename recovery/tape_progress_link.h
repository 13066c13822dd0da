// Joins a tape drive's restores to a file counter window for one restore:
// the window counts the files and moves on inside each (at most every
// 100 ms) while the drive writes it. The drive forgets the window when the
// link goes.
#pragma once

#include "media/tape_drive.h"
#include "recovery/advance_pacer.h"
#include "recovery/recovery_ports.h"

namespace recovery {

class CTapeProgressLink {
  public:
    // Both must outlive the link.
    CTapeProgressLink(media::CTapeDrive& tape, TapeProgressWindow& window)
        : m_tape(tape), m_window(window) {
        m_tape.m_fnProgress = [this](uint64_t done, uint64_t size) {
            if (m_pacer.Due()) m_window.Advance(done, size);
        };
    }
    ~CTapeProgressLink() { m_tape.m_fnProgress = nullptr; }
    CTapeProgressLink(const CTapeProgressLink&) = delete;
    CTapeProgressLink& operator=(const CTapeProgressLink&) = delete;

    // Shows the next file number before a file is read.
    void NextFile() {
        m_window.NextFile();
        m_pacer.Restart();
    }

  private:
    media::CTapeDrive& m_tape;
    TapeProgressWindow& m_window;
    CAdvancePacer m_pacer;
};

}  // namespace recovery
