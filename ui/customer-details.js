'use strict';

// The eight customer detail fields that clients, appointments and waiting
// entries all carry, the rules a typed-in customer must meet, and the client
// record a saved booking or waiting entry is linked to. A booking keeps a
// snapshot of its customer's details; the client holds the current ones.

const customerDetailFields = ['phone', 'email', 'nic', 'gender', 'addressLine1', 'addressLine2', 'city', 'postalCode'];

const {
  customerDetailsFrom, customerDetailsFromForm, bookingCustomerDetails, customerDetailsProblem, customerGenderLabel,
  linkBookingClient,
} = (() => {
  const customerGenderOptions = ['female', 'male', 'other', 'prefer-not-to-say'];

  const GENDER_LABELS = { female: 'Female', male: 'Male', other: 'Other', 'prefer-not-to-say': 'Prefer not to say' };
  const ADDRESS_LIMITS = { addressLine1: 200, addressLine2: 200, city: 100, postalCode: 20 };
  const PHONE_SHAPE = /^\+?[\d\s().-]+$/;
  const EMAIL_SHAPE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

  const trimmed = (value) => (value === undefined || value === null ? '' : String(value).trim());
  const given = (record, field) => record[field] !== undefined && record[field] !== null;

  // A record's details; an older record kept its phone or e-mail only in
  // `contact`, which counts as an e-mail exactly when it holds an at sign.
  function customerDetailsFrom(source) {
    const record = source ?? {};
    const contact = trimmed(record.contact);
    const details = {};
    for (const field of customerDetailFields) details[field] = trimmed(record[field]);
    if (!details.phone && !contact.includes('@')) details.phone = contact;
    if (!details.email && contact.includes('@')) details.email = contact;
    details.gender = given(record, 'gender') ? String(record.gender) : '';
    return details;
  }

  // The dialog keeps the phone in its `contact` field.
  function customerDetailsFromForm(values) {
    const form = values ?? {};
    const details = {};
    for (const field of customerDetailFields) details[field] = trimmed(form[field]);
    details.phone = trimmed(form.contact);
    details.gender = given(form, 'gender') ? String(form.gender) : '';
    return details;
  }

  // A booking's own snapshot wins wherever it has the field at all, even
  // empty; a phone or e-mail that only its contact holds wins too.
  function bookingCustomerDetails(booking, client) {
    const record = booking ?? {};
    const own = customerDetailsFrom(record);
    const details = customerDetailsFrom(client);
    for (const field of customerDetailFields) {
      const derived = (field === 'phone' || field === 'email') && own[field] !== '';
      if (given(record, field) || derived) details[field] = own[field];
    }
    return details;
  }

  function digitCount(text) {
    return text.replace(/\D/g, '').length;
  }

  function validPhone(phone) {
    const digits = digitCount(phone);
    return phone.length <= 40 && PHONE_SHAPE.test(phone) && digits >= 6 && digits <= 20;
  }

  function validEmail(email) {
    return email.length <= 150 && EMAIL_SHAPE.test(email);
  }

  // The first rule `details` break, as the detail field it concerns and the
  // message to show, or null. A value is checked when the customer is new
  // or the value changed: a stored detail that an older rule let through may
  // stay as it is. A phone cleared on an edit is a changed phone without
  // digits; an e-mail may be left blank. The address is judged as a whole,
  // by its first line.
  function customerDetailsProblem(details, required, previous) {
    const changed = (field) => required || previous === undefined || details[field] !== previous[field];
    const checked = (field) => changed(field) && (field === 'phone' || details[field] !== '');
    const problem = (field, message) => ({ field, message });
    if (required && !details.phone) return problem('phone', 'Enter the customer’s phone number.');
    if (checked('phone') && !validPhone(details.phone)) {
      return problem('phone', 'Enter a valid phone number using digits and an optional country code.');
    }
    if (checked('email') && !validEmail(details.email)) {
      return problem('email', 'Enter a valid email address or leave it blank.');
    }
    if (required && !details.nic) return problem('nic', 'Enter the customer’s NIC or national identity number.');
    if (details.nic.length > 40) return problem('nic', 'NIC must be 40 characters or fewer.');
    const unknownGender = details.gender !== '' && !customerGenderOptions.includes(details.gender);
    if ((required && !details.gender) || (changed('gender') && unknownGender)) {
      return problem('gender', 'Choose the customer’s gender or Prefer not to say.');
    }
    if (Object.entries(ADDRESS_LIMITS).some(([field, limit]) => details[field].length > limit)) {
      return problem('addressLine1', 'One of the address fields is too long.');
    }
    return null;
  }

  function customerGenderLabel(value) {
    return Object.hasOwn(GENDER_LABELS, value) ? GENDER_LABELS[value] : 'Not provided';
  }

  function sameText(a, b) {
    return trimmed(a).toLowerCase() === trimmed(b).toLowerCase();
  }

  function findClient(data, record) {
    const chosen = selectedClientId ? data.clients.find((client) => client.id === selectedClientId) : undefined;
    return chosen ?? data.clients.find((client) =>
      sameText(client.name, record.client) && sameText(client.contact, record.contact));
  }

  // Links `record` (an appointment or waiting entry placed in `data`, a deep
  // copy of the document) to its client, updating or creating the client.
  // `previous` holds the record's details before the edit; undefined for a
  // new record, whose details all go to the client.
  function linkBookingClient(data, record, previous) {
    const client = findClient(data, record);
    if (!client) {
      const created = { id: uid(), name: record.client, contact: record.contact };
      for (const field of customerDetailFields) created[field] = trimmed(record[field]);
      created.regular = false;
      data.clients.push(created);
      record.clientId = created.id;
      return;
    }
    for (const field of customerDetailFields) {
      const value = record[field] ?? '';
      if (previous === undefined || value !== (previous[field] ?? '')) client[field] = value;
    }
    client.contact = client.phone || client.email || record.contact;
    record.clientId = client.id;
  }

  return {
    customerDetailsFrom, customerDetailsFromForm, bookingCustomerDetails, customerDetailsProblem, customerGenderLabel,
    linkBookingClient,
  };
})();
