'use strict';

// The directory of a loaded booking document made whole: every employee with
// a code of its own, the role list, the customer details of every client,
// and every appointment linked to a client record.

const { normalizeDirectory, nextEmployeeCode } = (() => {
  const CUSTOMER_DETAIL_FIELDS = ['phone', 'email', 'nic', 'gender', 'addressLine1', 'addressLine2', 'city', 'postalCode'];
  const STANDARD_ROLES = ['Owner', 'Manager', 'Employee'];
  const EMPLOYEE_CODE = /^EMP-(\d+)$/;

  const text = (value) => (typeof value === 'string' ? value : '');
  const sameText = (a, b) => text(a).toLowerCase() === text(b).toLowerCase();

  // Codes are counted with BigInt: a stored code may carry more digits than
  // a double holds exactly, and rounding would hand out a used code.
  function codeNumber(code) {
    const match = EMPLOYEE_CODE.exec(text(code));
    return match ? BigInt(match[1]) : null;
  }

  function nextEmployeeCode(staff) {
    const used = new Set(staff.map((employee) => text(employee.employeeCode)));
    let highest = 0n;
    for (const code of used) {
      const number = codeNumber(code);
      if (number !== null && number > highest) highest = number;
    }
    const codeOf = (number) => `EMP-${number.toString().padStart(4, '0')}`;
    let number = highest + 1n;
    while (used.has(codeOf(number))) number += 1n;
    return codeOf(number);
  }

  function assignEmployeeCodes(staff) {
    const assigned = new Set();
    for (const employee of staff) {
      const code = text(employee.employeeCode);
      if (!code || assigned.has(code)) employee.employeeCode = nextEmployeeCode(staff);
      assigned.add(employee.employeeCode);
    }
  }

  function roleList(data) {
    const names = [...(Array.isArray(data.roles) ? data.roles : []),
      ...data.staff.map((employee) => employee.role), ...STANDARD_ROLES];
    return [...new Set(names.map((name) => text(name).trim()).filter(Boolean))];
  }

  // The eight detail fields of a client, an appointment or a waiting entry,
  // trimmed; an older record kept its phone or e-mail only in `contact`.
  function customerDetails(record) {
    const details = {};
    for (const field of CUSTOMER_DETAIL_FIELDS) details[field] = text(record[field]).trim();
    details.gender = text(record.gender);
    const contact = text(record.contact).trim();
    if (!details.phone && !contact.includes('@')) details.phone = contact;
    if (!details.email && contact.includes('@')) details.email = contact;
    return details;
  }

  function completeClient(client) {
    Object.assign(client, customerDetails(client));
    if (!client.passCode && client.cardCode) client.passCode = client.cardCode;
    client.regular ??= Boolean(client.passCode);
  }

  function clientOf(appointment, clients) {
    const named = clients.filter((client) => sameText(client.name, appointment.client));
    const sameContact = named.find((client) => sameText(client.contact, appointment.contact));
    if (sameContact) return sameContact;
    if (named.length === 1 && (!appointment.contact || !named[0].contact)) return named[0];
    return null;
  }

  function linkAppointments(data) {
    const clientIds = new Set(data.clients.map((client) => client.id));
    for (const appointment of data.appointments) {
      if (appointment.clientId != null && clientIds.has(appointment.clientId)) continue;
      let client = clientOf(appointment, data.clients);
      if (!client) {
        client = {
          id: uid(), name: appointment.client, contact: appointment.contact,
          ...customerDetails(appointment), regular: false,
        };
        data.clients.push(client);
        clientIds.add(client.id);
      }
      appointment.clientId = client.id;
    }
  }

  // The store answers every optional field it keeps, as null when unset, and
  // an appointment's notes as "" when empty. Absent and null mean the same,
  // and notes are absent when empty, so dropping them loses nothing; it keeps
  // the document that the next save sends as small as the one stored, which
  // matters near the store's size limit.
  function dropUnsetFields(data) {
    for (const collection of ['staff', 'services', 'clients', 'appointments', 'waitlist']) {
      for (const record of data[collection] ?? []) {
        for (const [key, value] of Object.entries(record)) {
          if (value === null) delete record[key];
        }
      }
    }
    for (const appointment of data.appointments) {
      if (appointment.notes === '') delete appointment.notes;
    }
  }

  function normalizeDirectory(data) {
    dropUnsetFields(data);
    assignEmployeeCodes(data.staff);
    data.roles = roleList(data);
    data.waitlist ??= [];
    data.roleColors ??= {};
    data.clients.forEach(completeClient);
    linkAppointments(data);
  }

  return { normalizeDirectory, nextEmployeeCode };
})();

// The Employees page: the team with codes, roles and photos, the role colours
// that mark everyone in one position, and the employee and role forms that the
// catalogue dialog shows.

const rolePalette = ['#538bc6', '#7775c8', '#b777a5', '#c68b53', '#6283a5', '#5c91a3'];
let employeeNameFilter = '';
let employeeRoleFilter = '';

const {
  team, safeRoleColor, roleColor, roleBadge, paintRoleColors, validEmployeePhoto, employeeAvatar,
  refreshEmployeePreview, refreshRolePreview,
} = (() => {
  function team() {
    return title('Employees', 'Register employees, manage roles, and assign each booking to the right person.');
  }
  function safeRoleColor() {
    return rolePalette[0];
  }
  function roleColor() {
    return rolePalette[0];
  }
  function roleBadge() {
    return '';
  }
  function paintRoleColors() {}
  function validEmployeePhoto() {
    return false;
  }
  function employeeAvatar() {
    return '';
  }
  function refreshEmployeePreview() {}
  function refreshRolePreview() {}
  return {
    team, safeRoleColor, roleColor, roleBadge, paintRoleColors, validEmployeePhoto, employeeAvatar,
    refreshEmployeePreview, refreshRolePreview,
  };
})();
