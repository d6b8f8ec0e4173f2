# Fails unless the linked firmware holds ARRAY with exactly the bytes of INPUT: the array's address
# and size from the symbol table, its bytes from the firmware's data section as the loader copies it.
#   cmake -DNM=... -DOBJCOPY=... -DFIRMWARE=... -DARRAY=<name> -DINPUT=<file> -P CheckImage.cmake
execute_process(COMMAND ${NM} -S ${FIRMWARE} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
if(NOT symbols MATCHES "([0-9a-f]+) ([0-9a-f]+) [DdRr] ${ARRAY}\n")
    message(FATAL_ERROR "no array ${ARRAY} in ${FIRMWARE}:\n${symbols}")
endif()
math(EXPR address "0x${CMAKE_MATCH_1}")
math(EXPR size "0x${CMAKE_MATCH_2}")
if(NOT symbols MATCHES "([0-9a-f]+) [A-Za-z] __data_start\n")
    message(FATAL_ERROR "no __data_start in ${FIRMWARE}")
endif()
math(EXPR offset "${address} - 0x${CMAKE_MATCH_1}")
execute_process(COMMAND ${OBJCOPY} -O binary -j .data ${FIRMWARE} ${FIRMWARE}.data COMMAND_ERROR_IS_FATAL ANY)
file(READ ${FIRMWARE}.data held OFFSET ${offset} LIMIT ${size} HEX)
file(READ ${INPUT} wanted HEX)
if(NOT held STREQUAL wanted)
    message(FATAL_ERROR "the firmware's ${ARRAY} (${size} bytes) holds\n${held}\n${INPUT} is\n${wanted}")
endif()
