# Fails when one of FILES (joined by "|") calls a C library function that takes or gives a 32-bit
# file offset: in a 32-bit build, such a call cannot reach past 2 GiB.
set(fr_narrow_calls open openat creat fopen freopen tmpfile lseek fseeko ftello fgetpos fsetpos
  stat fstat lstat fstatat statfs fstatfs statvfs fstatvfs truncate ftruncate mmap pread pwrite
  preadv pwritev posix_fallocate posix_fadvise lockf readdir readdir_r scandir alphasort glob
  globfree nftw ftw sendfile mkstemp mkostemp getrlimit setrlimit fopencookie)
string(REPLACE ";" "|" fr_narrow_pattern "${fr_narrow_calls}")
string(REPLACE "|" ";" files "${FILES}")
set(failures 0)
foreach(file ${files})
  execute_process(COMMAND objdump -T ${file} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(SEND_ERROR "objdump -T ${file} failed")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  # Undefined dynamic symbols: "00000000      DF *UND*  00000000 (GLIBC_2.1)   open".
  string(REGEX MATCHALL "\\*UND\\*[^\n]* (${fr_narrow_pattern})\n" narrow "${symbols}")
  if(narrow)
    string(REGEX REPLACE "[^\n]* ([a-z_]+)\n" "\\1 " names "${narrow}")
    message(SEND_ERROR "${file} calls without large-file support: ${names}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "${file}: large-file calls only")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} files without large-file support")
endif()
