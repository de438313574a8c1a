# Fails when a logic source (any src/<area>/ file outside ui/) reaches the
# widgets: a QtWidgets or QtPrintSupport header, a widget class header, or a
# header of a ui/ folder. Run as: cmake -DROOT=<src folder> -P layering.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
file(GLOB_RECURSE sources "${ROOT}/*.cpp" "${ROOT}/*.h")
set(bad "")
foreach(f ${sources})
  file(RELATIVE_PATH rel "${ROOT}" "${f}")
  if(rel MATCHES "(^|/)ui/" OR rel MATCHES "(^|/)main\\.cpp$")
    continue()
  endif()
  file(STRINGS "${f}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${includes})
    if(line MATCHES "[<\"](QtWidgets|QtPrintSupport)/"
       OR line MATCHES "<(QWidget|QDialog|QMainWindow|QApplication|QMessageBox|QAbstractButton|QPushButton|QLineEdit|QLabel|QTableView|QTreeView|QComboBox|QMenu|QAction|QPrinter|QPrintDialog)>"
       OR line MATCHES "[\"<]([^\">]*/)?ui/[^\">]+[\">]")
      string(APPEND bad "  ${rel}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "logic sources must not reach widgets or ui/ headers:\n${bad}")
endif()
message(STATUS "layering: ${ROOT} keeps logic apart from widgets")
