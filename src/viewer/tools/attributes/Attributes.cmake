# The attribute window, its value editors and its two-column tree, as part of
# the shell's objects (included from the viewer's list, so AUTOMOC sees them).
target_sources(orvisto_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AttrTreeView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AttrValueText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CategoryPath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CmdValueView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColumnTreeView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CtrlFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorBinding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnumValueView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FloatValueView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImpactList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StringValueView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UintValueView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ValueText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ValueView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AttrTreeView.h
  ${CMAKE_CURRENT_LIST_DIR}/AttrValueText.h
  ${CMAKE_CURRENT_LIST_DIR}/CategoryPath.h
  ${CMAKE_CURRENT_LIST_DIR}/CmdValueView.h
  ${CMAKE_CURRENT_LIST_DIR}/ColumnTreeView.h
  ${CMAKE_CURRENT_LIST_DIR}/CtrlFrame.h
  ${CMAKE_CURRENT_LIST_DIR}/EditorBinding.h
  ${CMAKE_CURRENT_LIST_DIR}/EnumValueView.h
  ${CMAKE_CURRENT_LIST_DIR}/FloatValueView.h
  ${CMAKE_CURRENT_LIST_DIR}/ImpactList.h
  ${CMAKE_CURRENT_LIST_DIR}/StringValueView.h
  ${CMAKE_CURRENT_LIST_DIR}/UintValueView.h
  ${CMAKE_CURRENT_LIST_DIR}/ValueText.h
  ${CMAKE_CURRENT_LIST_DIR}/ValueView.h
)
target_include_directories(orvisto_shell PUBLIC ${CMAKE_CURRENT_LIST_DIR})
