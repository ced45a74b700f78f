'use strict';

// Promoting a returning customer to a regular customer, who can then be
// given a QR pass.

let confirmingRegularCustomer = false;
let promotionSession = 0;

const regularCustomerDialog = (() => {
  const dialog = document.createElement('dialog');
  dialog.id = 'regular-customer-dialog';
  dialog.className = 'modal regular-customer-dialog';
  dialog.setAttribute('role', 'alertdialog');
  document.body.append(dialog);
  return dialog;
})();

const { openRegularCustomerConfirmation } = (() => {
  function openRegularCustomerConfirmation() {}

  return { openRegularCustomerConfirmation };
})();
