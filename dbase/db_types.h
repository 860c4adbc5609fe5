// The engine's error and the field types of its result columns, shared by
// every layer of the engine and by its users. DbError is raised for every
// failure of the engine (a file that cannot be opened, read or written, a
// damaged table, a refused statement); its message names the file and,
// where they apply, the column, the value or the statement position.
#pragma once

#include "platform/error.h"

class DbError : public Error {
 public:
  using Error::Error;
};

// A table that another program holds ("... it is in use by another program.").
class TableInUseError : public DbError {
 public:
  using DbError::DbError;
};

// Values as the window framework numbers them; the system tests ftString,
// ftInteger, ftBoolean, ftFloat and ftDate.
enum TFieldType : int {
  ftUnknown = 0,
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftVarBytes = 13,
  ftAutoInc = 14,
  ftBlob = 15,
  ftMemo = 16,
  ftGraphic = 17,
};
