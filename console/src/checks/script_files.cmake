# The reviewed PowerShell texts compiled into the console: name=path, one a line.
set(vv_check_script_dir ${CMAKE_CURRENT_LIST_DIR}/scripts)
set(vv_check_script_files
  prelude=${vv_check_script_dir}/prelude.ps1
  check_pot=${vv_check_script_dir}/checks/pot.ps1
  check_pred_zagonom=${vv_check_script_dir}/checks/pred-zagonom.ps1
  check_po_zagonu=${vv_check_script_dir}/checks/po-zagonu.ps1
  check_posodobitve=${vv_check_script_dir}/checks/posodobitve.ps1
  check_opravila=${vv_check_script_dir}/checks/opravila.ps1
  check_rdp=${vv_check_script_dir}/checks/rdp.ps1
  check_skrbniki=${vv_check_script_dir}/checks/skrbniki.ps1
  check_bitlocker=${vv_check_script_dir}/checks/bitlocker.ps1
  check_protokoli=${vv_check_script_dir}/checks/protokoli.ps1
  check_mape=${vv_check_script_dir}/checks/mape.ps1
  check_certifikati=${vv_check_script_dir}/checks/certifikati.ps1
  check_diski=${vv_check_script_dir}/checks/diski.ps1
  check_tiskalniki=${vv_check_script_dir}/checks/tiskalniki.ps1
  check_profili=${vv_check_script_dir}/checks/profili.ps1
  check_vloge=${vv_check_script_dir}/checks/vloge.ps1
  check_gonilniki=${vv_check_script_dir}/checks/gonilniki.ps1
  check_nadzor_aplikacij=${vv_check_script_dir}/checks/nadzor-aplikacij.ps1
  check_kopije=${vv_check_script_dir}/checks/kopije.ps1
  check_napajanje=${vv_check_script_dir}/checks/napajanje.ps1
  check_wifi=${vv_check_script_dir}/checks/wifi.ps1)
