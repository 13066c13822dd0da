# Tape devices: a Linux SCSI tape and a SIMH tape image behind one interface.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/tape_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tape_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tape_image_index.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tape_scsi.cpp
)
