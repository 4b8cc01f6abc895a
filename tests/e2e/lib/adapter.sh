# The simulated adapter as the registry and the devices know it (placeholder hardware IDs), and
# the stage most Windows 7 scenarios start from.

E2E_PREFIX_HW='USB\VID_AAAA&PID_BBBB'
E2E_MATCHING_ID='USB\VID_AAAA&PID_BBBB&REV_0001'
E2E_GUID='{6b29fc40-ca47-1067-b31d-00dd010662da}'
E2E_CONNECTION='Wireless Network Connection'
E2E_CLASS_KEY='System\CurrentControlSet\Control\Class\{4D36E972-E325-11CE-BFC1-08002BE10318}'
E2E_NETWORK_KEY='System\CurrentControlSet\Control\Network\{4D36E972-E325-11CE-BFC1-08002BE10318}'
E2E_SERVICE_KEY='Software\Microsoft\WZCSVC'
E2E_INTERFACES_KEY='Software\Microsoft\WZCSVC\Parameters\Interfaces'

# The adapter as the registry knows it once installed: its class subkey, its connection and an
# (empty) WZC interface key.
e2e_install_adapter() {
  e2e_probe set-string "$E2E_CLASS_KEY\\0003" MatchingDeviceId 'PCI\VEN_CCCC&DEV_DDDD' &&
  e2e_probe set-string "$E2E_CLASS_KEY\\0003" NetCfgInstanceId '{00000000-0000-0000-0000-000000000001}' &&
  e2e_install_instance 0011 "$E2E_GUID" "$E2E_CONNECTION"
}
# One instance of the adapter in the registry: class subkey SUBKEY, interface GUID, connection name.
e2e_install_instance() {
  e2e_probe set-string "$E2E_CLASS_KEY\\$1" MatchingDeviceId "$E2E_MATCHING_ID" &&
  e2e_probe set-string "$E2E_CLASS_KEY\\$1" NetCfgInstanceId "$2" &&
  e2e_probe set-string "$E2E_NETWORK_KEY\\$2\\Connection" Name "$3" &&
  e2e_probe make-key "$E2E_INTERFACES_KEY\\$2"
}

# What an uninstall takes away: the class subkey and the interface key (its values included).
e2e_remove_adapter() {
  e2e_probe delete-tree "$E2E_CLASS_KEY\\0011" && e2e_probe delete-tree "$E2E_INTERFACES_KEY\\$E2E_GUID"
}

e2e_device_on() { ln -sf /dev/null "$WINEPREFIX/dosdevices/${E2E_GUID,,}"; }
e2e_device_off() { rm -f "$WINEPREFIX/dosdevices/${E2E_GUID,,}"; }

# The stage most Windows 7 scenarios start from: the adapter installed with its device open, a
# ProfileBackup folder beside the tool and the viewer reading.
e2e_win7_ready() {
  e2e_set_windows win7 && e2e_install_adapter && e2e_device_on && mkdir -p "$E2E_APP/ProfileBackup" &&
    e2e_start_viewer
}
