# Makes the wizard's TypicalMigration.qmt: the sample source machine is built, and the template
# its engine saved for Ann's settings is the typical selection shipped beside the program.
#   cmake -DSOURCE_DIR=... -DBIN_DIR=... -DWORK_DIR=... -P make_typical_template.cmake
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${SOURCE_DIR}/fixtures/make-sample-machines ${WORK_DIR} ${BIN_DIR}/winmachine
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
set(made "${WORK_DIR}/source-xp/drive_c/Program Files/VarnellTan Pro/TypicalMigration.qmt")
if(NOT result EQUAL 0 OR NOT EXISTS "${made}")
  message(FATAL_ERROR "the sample machines did not give a template")
endif()
file(COPY_FILE "${made}" ${BIN_DIR}/TypicalMigration.qmt)
file(REMOVE_RECURSE ${WORK_DIR})
