# cmake -DGZIP=gzip -DSOURCE=file -DOUTPUT=file.gz -P Gzip.cmake
# gzip -9n: the most compression and no name or time stamp in the header,
# so that the same text always gives the same bytes.
get_filename_component(directory ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${directory})
execute_process(COMMAND ${GZIP} -9n -c ${SOURCE} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip ${SOURCE}: ${result}")
endif()
