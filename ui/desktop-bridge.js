'use strict';

// The pages' one way to the native commands. The desktop layer injects
// window.__ORVANE__ before any page script runs; a plain browser has none, so
// window.desktop stays undefined there and the pages take their preview paths.
// Every wrapper sends one fixed command and hands back the host's promise
// untouched: it resolves with the answer or rejects with the error text.
const nativeHost = window.__ORVANE__ || undefined;

if (nativeHost) {
  // Called as a method so that the host keeps its own `this`; commands without
  // arguments are sent without a second argument at all.
  const send = (...call) => nativeHost.core.invoke(...call);

  window.desktop = {
    registerBusiness: (details, email) => send('register_business_portal', { details, email }),
    updaterAction: (action) => send('updater_action', { action }),
    googleLogin: () => send('auth_google_login'),
    // The caller's object already carries email, password and details.
    completeGoogleSetup: (params) => send('auth_complete_google_setup', params),
    resetAppData: () => send('reset_app_data'),
    cloudLogin: (email, password) => send('auth_cloud_login', { email, password }),
    cloudSignup: (name, email, password, phone, businessName, category) =>
      send('auth_cloud_signup', { name, email, password, phone, businessName, category }),
    authStatus: () => send('auth_status'),
    register: (email, password, details) => send('auth_register', { email, password, details }),
    login: (email, password) => send('auth_login', { email, password }),
    logout: () => send('auth_logout'),
    changePassword: (current, next) => send('auth_password', { current, next }),
    load: () => send('load_bookings'),
    save: (data) => send('save_bookings', { data }),
    backupStatus: () => send('backup_status'),
    backupRun: (force) => send('backup_run', { force }),
    backupConfigure: (settings) => send('backup_configure', { settings }),
    backupChooseFolder: () => send('backup_choose_folder'),
    backupRestore: (id) => send('backup_restore', { id }),
    export: (data) => send('export_backup', { data }),
    // A file goes as a Uint8Array, which the host object carries densely.
    exportReport: (bytes, filename) => send('export_report', { bytes, filename }),
    exportCustomerPass: (bytes) => send('export_customer_pass', { bytes }),
  };
}
