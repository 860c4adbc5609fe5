# Writes OUTPUT, a header defining KVOTER_BUILD_DATE as today's date (UTC;
# SOURCE_DATE_EPOCH, when set, names the day instead). The file is replaced
# only when the date changes, so a build on the same day compiles nothing
# again.
string(TIMESTAMP date "%Y-%m-%d" UTC)
file(WRITE "${OUTPUT}.new" "#define KVOTER_BUILD_DATE \"${date}\"\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
