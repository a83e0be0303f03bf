# The reviewed PowerShell texts compiled into the console: name=path, one a line.
set(vv_check_script_dir ${CMAKE_CURRENT_LIST_DIR}/scripts)
set(vv_check_script_files
  prelude=${vv_check_script_dir}/prelude.ps1)
