'use strict';

// Regular customers: promoting a returning customer, and their QR pass (the
// pass dialog: painted, printed, saved as a PNG image).

let confirmingRegularCustomer = false;
let promotionSession = 0;
let creatingCustomerPass = false;

const regularCustomerDialog = (() => {
  const dialog = document.createElement('dialog');
  dialog.id = 'regular-customer-dialog';
  dialog.className = 'modal regular-customer-dialog';
  dialog.setAttribute('role', 'alertdialog');
  document.body.append(dialog);
  return dialog;
})();

const customerPassDialog = (() => {
  const dialog = document.createElement('dialog');
  dialog.id = 'customer-pass-dialog';
  dialog.className = 'modal customer-pass-dialog';
  document.body.append(dialog);
  return dialog;
})();

const { openRegularCustomerConfirmation, openCustomerPass } = (() => {
  function openRegularCustomerConfirmation() {}

  function openCustomerPass() {}

  return { openRegularCustomerConfirmation, openCustomerPass };
})();
