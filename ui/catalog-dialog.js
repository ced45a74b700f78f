'use strict';

// The Services page and the catalogue dialog: one modal dialog that shows, one
// at a time, the service form of the Services page and the employee and role
// forms of the Employees page, with the service form's duration pricing.

// The reference rate (duration, price) of each open service form.
const serviceFormRates = new WeakMap();
const catalogFormLabels = { 'team-form': 'Register employee', 'role-form': 'Add role', 'service-form': 'Add service' };

const catalogDialog = (() => {
  const dialog = document.createElement('dialog');
  dialog.id = 'catalog-dialog';
  dialog.className = 'modal catalog-dialog';
  document.body.append(dialog);
  return dialog;
})();

const {
  services, organizeCatalogForms, openCatalogDialog, catalogFormError, catalogEdit, servicePricingFields,
  serviceFormRate, restoreServiceFormRate, refreshServicePricing,
} = (() => {
  function services() {
    return title('Service catalog', 'Create the services your clients come back for.');
  }
  function organizeCatalogForms() {}
  function openCatalogDialog() {}
  function catalogFormError() {}
  function catalogEdit() {}
  function servicePricingFields() {
    return '';
  }
  function serviceFormRate() {
    return null;
  }
  function restoreServiceFormRate() {}
  function refreshServicePricing() {}
  return {
    services, organizeCatalogForms, openCatalogDialog, catalogFormError, catalogEdit, servicePricingFields,
    serviceFormRate, restoreServiceFormRate, refreshServicePricing,
  };
})();
