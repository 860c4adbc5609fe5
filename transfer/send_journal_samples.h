// Test help: a journal holding one register's way, as the window tests
// show it: "не передан" at 09:05:07, then "передан" as 74930607.s06 at
// 09:06:07 on 14.12.2026, 5 records, 5517.30, two lists.
#pragma once

#include "transfer/send_journal.h"

inline void AppendSampleSends(SendJournal& journal) {
  for (int minute : {5, 6}) {
    JournalLine line;
    line.when = {{2026, 12, 14}, 9, minute, 7};
    line.event = minute == 5 ? SendEvent::NotSent : SendEvent::Sent;
    line.registerName = minute == 5 ? "" : "74930607.s06";
    line.recordCount = "5";
    line.total = "5517.30";
    line.lists = "PENS1.DBF,PENS2.DBF";
    journal.Append(line);
  }
}
