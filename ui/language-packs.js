'use strict';

// The sixteen further interface languages, and the few labels every language
// beyond English adds to the shared key table. Loaded before languages.js,
// which checks and builds them.
//
// A pack lists the translations of the keys in the order of the base table
// (languageRows), several to a line, separated by "|"; lines only group them.

const additionalLanguageNames = {
  si: 'සිංහල',
  ta: 'தமிழ்',
  bn: 'বাংলা',
  ur: 'اردو',
  ru: 'Русский',
  ja: '日本語',
  ko: '한국어',
  it: 'Italiano',
  tr: 'Türkçe',
  id: 'Bahasa Indonesia',
  vi: 'Tiếng Việt',
  th: 'ไทย',
  nl: 'Nederlands',
  pl: 'Polski',
  fa: 'فارسی',
  sw: 'Kiswahili',
};

const additionalLanguageRows = {
  si: `
    දළ විශ්ලේෂණය|හමුවීම්|දින දර්ශනය|පාරිභෝගිකයින්|සේවා|කණ්ඩායම|සැකසීම්|වැඩ අවකාශය|වැඩ අවකාශය|දැනුම්දීම්
    වැඩ අවකාශයේ සැකසීම්|පාරිභෝගික නාමාවලිය|සේවා ලැයිස්තුව|ඔබේ කණ්ඩායම|නව හමුවීම|නව වෙන්කිරීම
    හමුවීම සංස්කරණය කරන්න|හමුවීමේ විස්තර|පාරිභෝගිකයාගේ නම|දුරකථනය / ඊ-තැපෑල|සේවාව|කණ්ඩායම් සාමාජිකයා
    දිනය|වේලාව|කාලය (මිනිත්තු)|සේවා ගාස්තුව|ලැබුණු අත්තිකාරම|තත්ත්වය|සටහන්|තහවුරු කළ|පොරොත්තුවෙන්|නිම කළ
    අවලංගු කළ|නොපැමිණි|සියලු තත්ත්වයන්|කාලසටහන්ගත|අවලංගු කරන්න|වසන්න|හමුවීම සුරකින්න ↗|＋ නව හමුවීම
    හමුවීමක් වෙන් කරන්න ↗|සියල්ල බලන්න ↗|අද හමුවීම්|වෙන්කිරීම් ක්‍රියාකාරකම්|මෙම සතිය|පසුගිය සතිය
    ආයතන පැතිකඩ|ආයතනයේ නම|ව්‍යාපාර වර්ගය|සම්බන්ධතා ඊ-තැපෑල|දුරකථන අංකය|ආයතනයේ ලිපිනය|වෙබ් අඩවිය
    මුදල් ඒකකය|විවෘත වේලාවන්|වසා ඇත|ඉරිදා|සඳුදා|අඟහරුවාදා|බදාදා|බ්‍රහස්පතින්දා|සිකුරාදා|සෙනසුරාදා
    වෙන්කිරීම් මනාප|ආයතන සැකසීම් සුරකින්න ↗|පෙනුම|ඔබට ගැළපෙන පෙනුම තෝරන්න|අකුරු ප්‍රමාණය සහ කෙටිමං
    යළි සකසන්න|යතුරුපුවරු කෙටිමං සක්‍රිය කරන්න|නව මුරපදය|වත්මන් මුරපදය|නව මුරපදය තහවුරු කරන්න
    මුරපදය යාවත්කාලීන කරන්න|ගිණුම සහ ආරක්ෂාව|පිවිසෙන්න|ලියාපදිංචි වන්න|ඉවත් වන්න ↗
    නැවතත් සාදරයෙන් පිළිගනිමු.|ඔබේ වැඩ අවකාශය සාදන්න|ඊ-තැපැල් ලිපිනය|මුරපදය|මුරපදය තහවුරු කරන්න
    ඔබේ සම්පූර්ණ නම|ව්‍යාපාරයේ නම|ව්‍යාපාර දුරකථනය (විකල්ප)|වැඩ අවකාශයට පිවිසෙන්න
    ව්‍යාපාර ගිණුමක් සාදන්න|පෙන්වන්න|සඟවන්න|පාරිභෝගික QR කාඩ්පත|QR කාඩ්පත මුද්‍රණය කරන්න
    කාඩ්පතේ රූපය සුරකින්න|පාරිභෝගික QR කාඩ්පත ස්කෑන් කරන්න|පාරිභෝගිකයා සොයන්න|QR රූපය කියවන්න
    සුරැකි පාරිභෝගිකයෙකු සොයන්න|පාරිභෝගිකයා තෝරන්න|නව පාරිභෝගිකයෙකු / පහත විස්තර ඇතුළත් කරන්න
    නව සේවාවක් එක් කරන්න|සේවාව එක් කරන්න|සේවාවේ නම|මිල|නම|තනතුර|නව කණ්ඩායම් සාමාජිකයෙකු එක් කරන්න
    කණ්ඩායම් සාමාජිකයා එක් කරන්න|විස්තර සංස්කරණය කරන්න ↗|වෙනස්කම් සුරකින්න|භාෂාව|අතුරුමුහුණතේ භාෂාව
    පරිවර්තනය නොකළ විස්තර සහ පණිවිඩ ඉංග්‍රීසියෙන් පෙන්වනු ඇත.
  `,
  ta: `
    மேலோட்டம்|சந்திப்புகள்|நாள்காட்டி|வாடிக்கையாளர்கள்|சேவைகள்|குழு|அமைப்புகள்|பணியிடம்|பணியிடம்
    அறிவிப்புகள்|பணியிட அமைப்புகள்|வாடிக்கையாளர் பட்டியல்|சேவைப் பட்டியல்|உங்கள் குழு|புதிய சந்திப்பு
    புதிய முன்பதிவு|சந்திப்பைத் திருத்து|சந்திப்பு விவரங்கள்|வாடிக்கையாளர் பெயர்|தொலைபேசி / மின்னஞ்சல்
    சேவை|குழு உறுப்பினர்|தேதி|நேரம்|கால அளவு (நிமிடங்கள்)|சேவைக் கட்டணம்|பெற்ற முன்பணம்|நிலை|குறிப்புகள்
    உறுதிசெய்யப்பட்டது|நிலுவையில்|முடிந்தது|ரத்துசெய்யப்பட்டது|வரவில்லை|எல்லா நிலைகளும்|திட்டமிடப்பட்டது
    ரத்துசெய்|மூடு|சந்திப்பைச் சேமி ↗|＋ புதிய சந்திப்பு|சந்திப்பை முன்பதிவுசெய் ↗|அனைத்தையும் காட்டு ↗
    இன்றைய சந்திப்புகள்|முன்பதிவுச் செயல்பாடு|இந்த வாரம்|கடந்த வாரம்|கடைச் சுயவிவரம்|கடையின் பெயர்
    வணிக வகை|தொடர்பு மின்னஞ்சல்|தொலைபேசி எண்|கடை முகவரி|இணையதளம்|நாணயம்|திறந்திருக்கும் நேரம்
    மூடப்பட்டுள்ளது|ஞாயிற்றுக்கிழமை|திங்கட்கிழமை|செவ்வாய்க்கிழமை|புதன்கிழமை|வியாழக்கிழமை|வெள்ளிக்கிழமை
    சனிக்கிழமை|முன்பதிவு விருப்பங்கள்|கடை அமைப்புகளைச் சேமி ↗|தோற்றம்|உங்களுக்கேற்ற தோற்றம்
    உரை அளவும் குறுக்குவழிகளும்|மீட்டமை|விசைப்பலகைக் குறுக்குவழிகளை இயக்கு|புதிய கடவுச்சொல்
    தற்போதைய கடவுச்சொல்|புதிய கடவுச்சொல்லை உறுதிசெய்|கடவுச்சொல்லைப் புதுப்பி|கணக்கும் பாதுகாப்பும்
    உள்நுழை|பதிவுசெய்|வெளியேறு ↗|மீண்டும் வருக.|உங்கள் பணியிடத்தை உருவாக்கு|மின்னஞ்சல் முகவரி|கடவுச்சொல்
    கடவுச்சொல்லை உறுதிசெய்|உங்கள் முழுப் பெயர்|வணிகப் பெயர்|வணிகத் தொலைபேசி (விருப்பத்தேர்வு)
    பணியிடத்தில் உள்நுழை|வணிகக் கணக்கை உருவாக்கு|காட்டு|மறை|வாடிக்கையாளர் QR அட்டை|QR அட்டையை அச்சிடு
    அட்டைப் படத்தைச் சேமி|வாடிக்கையாளர் QR அட்டையை ஸ்கேன் செய்|வாடிக்கையாளரைக் கண்டறி|QR படத்தைப் படி
    சேமித்த வாடிக்கையாளரைக் கண்டறி|வாடிக்கையாளரைத் தேர்ந்தெடு
    புதிய வாடிக்கையாளர் / கீழே விவரங்களை உள்ளிடுக|புதிய சேவையைச் சேர்|சேவையைச் சேர்|சேவையின் பெயர்|விலை
    பெயர்|பதவி|புதிய குழு உறுப்பினரைச் சேர்|குழு உறுப்பினரைச் சேர்|விவரங்களைத் திருத்து ↗
    மாற்றங்களைச் சேமி|மொழி|இடைமுக மொழி
    மொழிபெயர்க்கப்படாத விளக்கங்களும் செய்திகளும் ஆங்கிலத்தில் காட்டப்படும்.
  `,
  bn: `
    সারসংক্ষেপ|অ্যাপয়েন্টমেন্ট|ক্যালেন্ডার|গ্রাহক|পরিষেবা|টিম|সেটিংস|ওয়ার্কস্পেস|ওয়ার্কস্পেস
    বিজ্ঞপ্তি|ওয়ার্কস্পেস সেটিংস|গ্রাহক তালিকা|পরিষেবা তালিকা|আপনার টিম|নতুন অ্যাপয়েন্টমেন্ট
    নতুন বুকিং|অ্যাপয়েন্টমেন্ট সম্পাদনা করুন|অ্যাপয়েন্টমেন্টের বিবরণ|গ্রাহকের নাম|ফোন / ইমেল|পরিষেবা
    টিম সদস্য|তারিখ|সময়|সময়কাল (মিনিট)|পরিষেবার মূল্য|প্রাপ্ত অগ্রিম|অবস্থা|নোট|নিশ্চিত|মুলতুবি
    সম্পন্ন|বাতিল|অনুপস্থিত|সব অবস্থা|নির্ধারিত|বাতিল করুন|বন্ধ করুন|অ্যাপয়েন্টমেন্ট সংরক্ষণ করুন ↗
    ＋ নতুন অ্যাপয়েন্টমেন্ট|অ্যাপয়েন্টমেন্ট বুক করুন ↗|সব দেখুন ↗|আজকের অ্যাপয়েন্টমেন্ট
    বুকিং কার্যকলাপ|এই সপ্তাহ|গত সপ্তাহ|দোকানের প্রোফাইল|দোকানের নাম|ব্যবসার ধরন|যোগাযোগের ইমেল
    ফোন নম্বর|দোকানের ঠিকানা|ওয়েবসাইট|মুদ্রা|খোলার সময়|বন্ধ|রবিবার|সোমবার|মঙ্গলবার|বুধবার|বৃহস্পতিবার
    শুক্রবার|শনিবার|বুকিং পছন্দসমূহ|দোকানের সেটিংস সংরক্ষণ করুন ↗|চেহারা|আপনার পছন্দের চেহারা বেছে নিন
    টেক্সটের আকার ও শর্টকাট|রিসেট করুন|কীবোর্ড শর্টকাট চালু করুন|নতুন পাসওয়ার্ড|বর্তমান পাসওয়ার্ড
    নতুন পাসওয়ার্ড নিশ্চিত করুন|পাসওয়ার্ড আপডেট করুন|অ্যাকাউন্ট ও নিরাপত্তা|সাইন ইন করুন|সাইন আপ করুন
    সাইন আউট করুন ↗|আবার স্বাগতম।|আপনার ওয়ার্কস্পেস তৈরি করুন|ইমেল ঠিকানা|পাসওয়ার্ড
    পাসওয়ার্ড নিশ্চিত করুন|আপনার পুরো নাম|ব্যবসার নাম|ব্যবসার ফোন (ঐচ্ছিক)|ওয়ার্কস্পেসে সাইন ইন করুন
    ব্যবসায়িক অ্যাকাউন্ট তৈরি করুন|দেখান|লুকান|গ্রাহক QR পাস|QR পাস প্রিন্ট করুন|পাসের ছবি সংরক্ষণ করুন
    গ্রাহক QR পাস স্ক্যান করুন|গ্রাহক খুঁজুন|QR ছবি পড়ুন|সংরক্ষিত গ্রাহক খুঁজুন|গ্রাহক বেছে নিন
    নতুন গ্রাহক / নিচে বিবরণ লিখুন|নতুন পরিষেবা যোগ করুন|পরিষেবা যোগ করুন|পরিষেবার নাম|মূল্য|নাম|পদ
    নতুন টিম সদস্য যোগ করুন|টিম সদস্য যোগ করুন|বিবরণ সম্পাদনা করুন ↗|পরিবর্তন সংরক্ষণ করুন|ভাষা
    ইন্টারফেসের ভাষা|যেসব বিবরণ ও বার্তা এখনও অনুবাদ করা হয়নি, সেগুলো ইংরেজিতে দেখানো হবে।
  `,
  ur: `
    جائزہ|ملاقاتیں|کیلنڈر|گاہک|خدمات|ٹیم|ترتیبات|ورک اسپیس|ورک اسپیس|اطلاعات|ورک اسپیس کی ترتیبات
    گاہکوں کی فہرست|خدمات کی فہرست|آپ کی ٹیم|نئی ملاقات|نئی بکنگ|ملاقات میں ترمیم|ملاقات کی تفصیلات
    گاہک کا نام|فون / ای میل|خدمت|ٹیم کا رکن|تاریخ|وقت|دورانیہ (منٹ)|خدمت کی قیمت|وصول شدہ پیشگی رقم
    حالت|نوٹ|تصدیق شدہ|زیرِ التوا|مکمل|منسوخ شدہ|غیر حاضر|تمام حالتیں|طے شدہ|منسوخ کریں|بند کریں
    ملاقات محفوظ کریں ↗|＋ نئی ملاقات|ملاقات طے کریں ↗|سب دیکھیں ↗|آج کی ملاقاتیں|بکنگ کی سرگرمی|یہ ہفتہ
    پچھلا ہفتہ|کاروباری پروفائل|کاروبار کا نام|کاروبار کی قسم|رابطے کا ای میل|فون نمبر|کاروبار کا پتہ
    ویب سائٹ|کرنسی|اوقاتِ کار|بند|اتوار|پیر|منگل|بدھ|جمعرات|جمعہ|ہفتہ|بکنگ کی ترجیحات
    کاروبار کی ترتیبات محفوظ کریں ↗|ظاہری شکل|اپنا پسندیدہ انداز چنیں|متن کا سائز اور شارٹ کٹس
    ری سیٹ کریں|کی بورڈ شارٹ کٹس فعال کریں|نیا پاس ورڈ|موجودہ پاس ورڈ|نئے پاس ورڈ کی تصدیق کریں
    پاس ورڈ اپ ڈیٹ کریں|اکاؤنٹ اور سیکیورٹی|سائن ان کریں|سائن اپ کریں|سائن آؤٹ کریں ↗|دوبارہ خوش آمدید۔
    اپنی ورک اسپیس بنائیں|ای میل ایڈریس|پاس ورڈ|پاس ورڈ کی تصدیق کریں|آپ کا پورا نام|کاروبار کا نام
    کاروباری فون (اختیاری)|ورک اسپیس میں سائن ان کریں|کاروباری اکاؤنٹ بنائیں|دکھائیں|چھپائیں
    گاہک کا QR پاس|QR پاس پرنٹ کریں|پاس کی تصویر محفوظ کریں|گاہک کا QR پاس اسکین کریں|گاہک تلاش کریں
    QR تصویر پڑھیں|محفوظ شدہ گاہک تلاش کریں|گاہک منتخب کریں|نیا گاہک / تفصیلات نیچے درج کریں
    خدمت شامل کریں|خدمت شامل کریں|خدمت کا نام|قیمت|نام|عہدہ|ٹیم کا رکن شامل کریں|ٹیم کا رکن شامل کریں
    تفصیلات میں ترمیم کریں ↗|تبدیلیاں محفوظ کریں|زبان|انٹرفیس کی زبان
    جن وضاحتوں اور پیغامات کا ترجمہ نہیں ہوا، وہ انگریزی میں دکھائے جائیں گے۔
  `,
  ru: `
    Обзор|Записи|Календарь|Клиенты|Услуги|Команда|Настройки|Рабочее пространство|РАБОЧЕЕ ПРОСТРАНСТВО
    Уведомления|Настройки рабочего пространства|База клиентов|Каталог услуг|Ваша команда|Новая запись
    Записать клиента|Редактирование записи|Сведения о записи|Имя клиента|Телефон / эл. почта|Услуга
    Сотрудник|Дата|Время|Длительность (мин)|Цена услуги|Полученная предоплата|Статус|Примечания
    Подтверждена|Ожидает подтверждения|Завершена|Отменена|Неявка|Все статусы|Запланирована|Отмена
    Закрыть|Сохранить запись ↗|＋ Новая запись|Создать запись ↗|Показать все ↗|Записи на сегодня
    Динамика записей|Эта неделя|Прошлая неделя|Профиль компании|Название компании|Вид деятельности
    Эл. почта для связи|Номер телефона|Адрес компании|Веб-сайт|Валюта|Часы работы|Выходной|Воскресенье
    Понедельник|Вторник|Среда|Четверг|Пятница|Суббота|Параметры записи|Сохранить настройки компании ↗
    ОФОРМЛЕНИЕ|Настройте под себя|Размер текста и сочетания клавиш|Сбросить|Включить сочетания клавиш
    Новый пароль|Текущий пароль|Повторите новый пароль|Сменить пароль|Аккаунт и безопасность|Войти
    Регистрация|Выйти ↗|С возвращением.|Создайте рабочее пространство|Адрес эл. почты|Пароль
    Повторите пароль|Имя и фамилия|Название компании|Телефон компании (необязательно)
    Войти в рабочее пространство|Создать аккаунт компании|Показать|Скрыть|QR-карта клиента
    Распечатать QR-карту|Сохранить изображение карты|Сканировать QR-карту клиента|Найти клиента
    Считать QR с изображения|Поиск клиента в базе|Выберите клиента|Новый клиент / введите данные ниже
    Добавление услуги|Добавить услугу|Название услуги|Цена|Имя|Должность|Добавление сотрудника
    Добавить сотрудника|Изменить данные ↗|Сохранить изменения|Язык|Язык интерфейса
    Непереведённые описания и сообщения отображаются на английском языке.
  `,
  ja: `
    概要|予約一覧|カレンダー|顧客|サービス|スタッフ|設定|ワークスペース|ワークスペース|通知|ワークスペース設定|顧客一覧|サービス一覧|スタッフ一覧|新規予約|新しい予約|予約の編集|予約の詳細
    顧客名|電話番号・メール|サービス|担当スタッフ|日付|時間|所要時間（分）|サービス料金|受領済みの前金|ステータス|メモ|確定|未確定|完了|キャンセル済み|無断欠席|すべてのステータス|予約済み
    キャンセル|閉じる|予約を保存 ↗|＋ 新規予約|予約する ↗|すべて表示 ↗|本日の予約|予約の推移|今週|先週|店舗情報|店舗名|業種|連絡先メールアドレス|電話番号|店舗住所|ウェブサイト|通貨
    営業時間|定休日|日曜日|月曜日|火曜日|水曜日|木曜日|金曜日|土曜日|予約の設定|店舗設定を保存 ↗|外観|お好みの表示を選択|文字サイズとショートカット|リセット
    キーボードショートカットを有効にする|新しいパスワード|現在のパスワード|新しいパスワード（確認）|パスワードを更新|アカウントとセキュリティ|ログイン|新規登録|ログアウト ↗|おかえりなさい。
    ワークスペースを作成|メールアドレス|パスワード|パスワード（確認）|氏名|事業者名|事業者の電話番号（任意）|ワークスペースにログイン|事業者アカウントを作成|表示|非表示|顧客用QRパス
    QRパスを印刷|パス画像を保存|顧客のQRパスを読み取る|顧客を検索|QR画像を読み込む|登録済みの顧客を検索|顧客を選択|新規顧客（下に詳細を入力）|サービスを追加|サービスを追加|サービス名|料金
    名前|職種|スタッフを追加|スタッフを追加|詳細を編集 ↗|変更を保存|言語|表示言語|未翻訳の説明やメッセージは英語で表示されます。
  `,
  ko: `
    개요|예약 목록|캘린더|고객|서비스|팀|설정|워크스페이스|워크스페이스|알림|워크스페이스 설정|고객 목록|서비스 목록|우리 팀|새 예약|새 예약|예약 수정|예약 상세 정보|고객 이름
    전화번호/이메일|서비스|담당 팀원|날짜|시간|소요 시간(분)|서비스 가격|받은 예약금|상태|메모|확정|확정 대기|완료|취소됨|미방문|모든 상태|예약됨|취소|닫기|예약 저장 ↗
    ＋ 새 예약|예약하기 ↗|모두 보기 ↗|오늘의 예약|예약 현황|이번 주|지난주|매장 프로필|매장명|업종|연락처 이메일|전화번호|매장 주소|웹사이트|통화|영업시간|휴무|일요일|월요일
    화요일|수요일|목요일|금요일|토요일|예약 설정|매장 설정 저장 ↗|테마|나에게 맞는 화면 선택|글자 크기 및 단축키|초기화|키보드 단축키 사용|새 비밀번호|현재 비밀번호
    새 비밀번호 확인|비밀번호 변경|계정 및 보안|로그인|회원가입|로그아웃 ↗|다시 오신 것을 환영합니다.|워크스페이스 만들기|이메일 주소|비밀번호|비밀번호 확인|성명|상호명
    사업장 전화번호(선택)|워크스페이스에 로그인|비즈니스 계정 만들기|보기|숨기기|고객 QR 패스|QR 패스 인쇄|패스 이미지 저장|고객 QR 패스 스캔|고객 찾기|QR 이미지 읽기
    저장된 고객 찾기|고객 선택|신규 고객(아래에 정보 입력)|서비스 추가|서비스 추가|서비스명|가격|이름|직무|팀원 추가|팀원 추가|정보 수정 ↗|변경 사항 저장|언어|표시 언어
    번역되지 않은 설명과 메시지는 영어로 표시됩니다.
  `,
  it: `
    Panoramica|Appuntamenti|Calendario|Clienti|Servizi|Team|Impostazioni|Area di lavoro|AREA DI LAVORO
    Notifiche|Impostazioni dell’area di lavoro|Anagrafica clienti|Catalogo servizi|Il tuo team
    Nuovo appuntamento|Nuova prenotazione|Modifica appuntamento|Dettagli appuntamento|Nome cliente
    Telefono / e-mail|Servizio|Membro del team|Data|Ora|Durata (minuti)|Prezzo del servizio
    Acconto ricevuto|Stato|Note|Confermato|In attesa|Completato|Annullato|Assente|Tutti gli stati
    Programmato|Annulla|Chiudi|Salva appuntamento ↗|＋ Nuovo appuntamento|Prenota appuntamento ↗
    Mostra tutto ↗|Appuntamenti di oggi|Andamento prenotazioni|Questa settimana|Settimana scorsa
    Profilo dell’attività|Nome dell’attività|Tipo di attività|E-mail di contatto|Numero di telefono
    Indirizzo dell’attività|Sito web|Valuta|Orari di apertura|Chiuso|Domenica|Lunedì|Martedì|Mercoledì
    Giovedì|Venerdì|Sabato|Preferenze di prenotazione|Salva impostazioni dell’attività ↗|ASPETTO
    Trova il tuo stile|Dimensione testo e scorciatoie|Ripristina|Attiva scorciatoie da tastiera
    Nuova password|Password attuale|Conferma nuova password|Aggiorna password|Account e sicurezza|Accedi
    Registrati|Esci ↗|Ti diamo il bentornato.|Crea la tua area di lavoro|Indirizzo e-mail|Password
    Conferma password|Nome e cognome|Nome dell’attività|Telefono dell’attività (facoltativo)
    Accedi all’area di lavoro|Crea account aziendale|Mostra|Nascondi|Tessera QR cliente
    Stampa tessera QR|Salva immagine tessera|Scansiona tessera QR cliente|Cerca cliente
    Leggi QR da immagine|Cerca un cliente registrato|Seleziona cliente
    Nuovo cliente / inserisci i dati qui sotto|Aggiungi un servizio|Aggiungi servizio|Nome del servizio
    Prezzo|Nome|Ruolo|Aggiungi un membro del team|Aggiungi membro|Modifica dati ↗|Salva modifiche|Lingua
    Lingua dell’interfaccia|Le descrizioni e i messaggi non ancora tradotti vengono mostrati in inglese.
  `,
  tr: `
    Genel bakış|Randevular|Takvim|Müşteriler|Hizmetler|Ekip|Ayarlar|Çalışma alanı|ÇALIŞMA ALANI
    Bildirimler|Çalışma alanı ayarları|Müşteri listesi|Hizmet kataloğu|Ekibiniz|Yeni randevu
    Yeni rezervasyon|Randevuyu düzenle|Randevu ayrıntıları|Müşteri adı|Telefon / e-posta|Hizmet
    Ekip üyesi|Tarih|Saat|Süre (dakika)|Hizmet fiyatı|Alınan ön ödeme|Durum|Notlar|Onaylandı|Beklemede
    Tamamlandı|İptal edildi|Gelmedi|Tüm durumlar|Planlandı|İptal|Kapat|Randevuyu kaydet ↗|＋ Yeni randevu
    Randevu oluştur ↗|Tümünü gör ↗|Bugünkü randevular|Rezervasyon hareketleri|Bu hafta|Geçen hafta
    İşletme profili|İşletme adı|İşletme türü|İletişim e-postası|Telefon numarası|İşletme adresi
    Web sitesi|Para birimi|Çalışma saatleri|Kapalı|Pazar|Pazartesi|Salı|Çarşamba|Perşembe|Cuma|Cumartesi
    Rezervasyon tercihleri|İşletme ayarlarını kaydet ↗|GÖRÜNÜM|Size uygun temayı seçin
    Metin boyutu ve kısayollar|Sıfırla|Klavye kısayollarını etkinleştir|Yeni şifre|Mevcut şifre
    Yeni şifreyi onayla|Şifreyi güncelle|Hesap ve güvenlik|Giriş yap|Kaydol|Çıkış yap ↗
    Tekrar hoş geldiniz.|Çalışma alanınızı oluşturun|E-posta adresi|Şifre|Şifreyi onayla
    Adınız ve soyadınız|İşletme adı|İşletme telefonu (isteğe bağlı)|Çalışma alanına giriş yap
    İşletme hesabı oluştur|Göster|Gizle|Müşteri QR kartı|QR kartını yazdır|Kart görselini kaydet
    Müşteri QR kartını tara|Müşteri bul|QR görselini oku|Kayıtlı müşteri ara|Müşteri seçin
    Yeni müşteri / bilgileri aşağıya girin|Hizmet ekle|Hizmet ekle|Hizmet adı|Fiyat|Ad Soyad|Görev
    Ekip üyesi ekle|Ekip üyesi ekle|Bilgileri düzenle ↗|Değişiklikleri kaydet|Dil|Arayüz dili
    Henüz çevrilmemiş açıklamalar ve mesajlar İngilizce gösterilir.
  `,
  id: `
    Ringkasan|Janji temu|Kalender|Pelanggan|Layanan|Tim|Pengaturan|Ruang kerja|RUANG KERJA|Notifikasi
    Pengaturan ruang kerja|Direktori pelanggan|Katalog layanan|Tim Anda|Janji temu baru|Pemesanan baru
    Ubah janji temu|Detail janji temu|Nama pelanggan|Telepon / email|Layanan|Anggota tim|Tanggal|Waktu
    Durasi (menit)|Harga layanan|Uang muka diterima|Status|Catatan|Dikonfirmasi|Menunggu|Selesai
    Dibatalkan|Tidak hadir|Semua status|Terjadwal|Batal|Tutup|Simpan janji temu ↗|＋ Janji temu baru
    Buat janji temu ↗|Lihat semua ↗|Janji temu hari ini|Aktivitas pemesanan|Minggu ini|Minggu lalu
    Profil toko|Nama toko|Jenis usaha|Email kontak|Nomor telepon|Alamat toko|Situs web|Mata uang
    Jam buka|Tutup|Minggu|Senin|Selasa|Rabu|Kamis|Jumat|Sabtu|Preferensi pemesanan
    Simpan pengaturan toko ↗|TAMPILAN|Pilih tampilan yang nyaman|Ukuran teks & pintasan|Atur ulang
    Aktifkan pintasan keyboard|Kata sandi baru|Kata sandi saat ini|Konfirmasi kata sandi baru
    Perbarui kata sandi|Akun & keamanan|Masuk|Daftar|Keluar ↗|Selamat datang kembali.
    Buat ruang kerja Anda|Alamat email|Kata sandi|Konfirmasi kata sandi|Nama lengkap Anda|Nama usaha
    Telepon usaha (opsional)|Masuk ke ruang kerja|Buat akun usaha|Tampilkan|Sembunyikan
    Kartu QR pelanggan|Cetak kartu QR|Simpan gambar kartu|Pindai kartu QR pelanggan|Cari pelanggan
    Baca gambar QR|Cari pelanggan tersimpan|Pilih pelanggan|Pelanggan baru / isi detail di bawah
    Tambah layanan baru|Tambah layanan|Nama layanan|Harga|Nama|Jabatan|Tambah anggota tim baru
    Tambah anggota tim|Ubah detail ↗|Simpan perubahan|Bahasa|Bahasa antarmuka
    Deskripsi dan pesan yang belum diterjemahkan akan ditampilkan dalam bahasa Inggris.
  `,
  vi: `
    Tổng quan|Lịch hẹn|Lịch|Khách hàng|Dịch vụ|Đội ngũ|Cài đặt|Không gian làm việc|KHÔNG GIAN LÀM VIỆC
    Thông báo|Cài đặt không gian làm việc|Danh sách khách hàng|Danh mục dịch vụ|Đội ngũ của bạn
    Lịch hẹn mới|Đặt lịch mới|Chỉnh sửa lịch hẹn|Chi tiết lịch hẹn|Tên khách hàng|Điện thoại / email
    Dịch vụ|Nhân viên|Ngày|Giờ|Thời lượng (phút)|Giá dịch vụ|Tiền cọc đã nhận|Trạng thái|Ghi chú
    Đã xác nhận|Chờ xác nhận|Đã hoàn thành|Đã hủy|Không đến|Tất cả trạng thái|Đã lên lịch|Hủy|Đóng
    Lưu lịch hẹn ↗|＋ Lịch hẹn mới|Đặt lịch hẹn ↗|Xem tất cả ↗|Lịch hẹn hôm nay|Hoạt động đặt lịch
    Tuần này|Tuần trước|Hồ sơ cửa hàng|Tên cửa hàng|Loại hình kinh doanh|Email liên hệ|Số điện thoại
    Địa chỉ cửa hàng|Trang web|Tiền tệ|Giờ mở cửa|Đóng cửa|Chủ nhật|Thứ Hai|Thứ Ba|Thứ Tư|Thứ Năm
    Thứ Sáu|Thứ Bảy|Tùy chọn đặt lịch|Lưu cài đặt cửa hàng ↗|GIAO DIỆN|Chọn giao diện phù hợp với bạn
    Cỡ chữ và phím tắt|Đặt lại|Bật phím tắt|Mật khẩu mới|Mật khẩu hiện tại|Xác nhận mật khẩu mới
    Cập nhật mật khẩu|Tài khoản và bảo mật|Đăng nhập|Đăng ký|Đăng xuất ↗|Chào mừng bạn trở lại.
    Tạo không gian làm việc|Địa chỉ email|Mật khẩu|Xác nhận mật khẩu|Họ và tên|Tên doanh nghiệp
    Số điện thoại doanh nghiệp (không bắt buộc)|Đăng nhập vào không gian làm việc
    Tạo tài khoản doanh nghiệp|Hiện|Ẩn|Thẻ QR khách hàng|In thẻ QR|Lưu ảnh thẻ|Quét thẻ QR khách hàng
    Tìm khách hàng|Đọc mã QR từ ảnh|Tìm khách hàng đã lưu|Chọn khách hàng
    Khách hàng mới / nhập thông tin bên dưới|Thêm dịch vụ|Thêm dịch vụ|Tên dịch vụ|Giá|Họ tên|Chức danh
    Thêm nhân viên|Thêm nhân viên|Chỉnh sửa thông tin ↗|Lưu thay đổi|Ngôn ngữ|Ngôn ngữ giao diện
    Các mô tả và thông báo chưa được dịch sẽ hiển thị bằng tiếng Anh.
  `,
  th: `
    ภาพรวม|นัดหมาย|ปฏิทิน|ลูกค้า|บริการ|ทีมงาน|การตั้งค่า|พื้นที่ทำงาน|พื้นที่ทำงาน|การแจ้งเตือน
    การตั้งค่าพื้นที่ทำงาน|รายชื่อลูกค้า|รายการบริการ|ทีมงานของคุณ|นัดหมายใหม่|การจองใหม่|แก้ไขนัดหมาย
    รายละเอียดนัดหมาย|ชื่อลูกค้า|โทรศัพท์ / อีเมล|บริการ|พนักงาน|วันที่|เวลา|ระยะเวลา (นาที)|ราคาบริการ
    เงินมัดจำที่ได้รับ|สถานะ|หมายเหตุ|ยืนยันแล้ว|รอยืนยัน|เสร็จสิ้น|ยกเลิกแล้ว|ไม่มาตามนัด|ทุกสถานะ
    กำหนดนัดแล้ว|ยกเลิก|ปิด|บันทึกนัดหมาย ↗|＋ นัดหมายใหม่|จองนัดหมาย ↗|ดูทั้งหมด ↗|นัดหมายวันนี้
    สถิติการจอง|สัปดาห์นี้|สัปดาห์ที่แล้ว|ข้อมูลร้าน|ชื่อร้าน|ประเภทธุรกิจ|อีเมลติดต่อ|หมายเลขโทรศัพท์
    ที่อยู่ร้าน|เว็บไซต์|สกุลเงิน|เวลาทำการ|ปิดทำการ|วันอาทิตย์|วันจันทร์|วันอังคาร|วันพุธ|วันพฤหัสบดี
    วันศุกร์|วันเสาร์|การตั้งค่าการจอง|บันทึกการตั้งค่าร้าน ↗|รูปลักษณ์|เลือกธีมที่ใช่สำหรับคุณ
    ขนาดตัวอักษรและแป้นพิมพ์ลัด|รีเซ็ต|เปิดใช้แป้นพิมพ์ลัด|รหัสผ่านใหม่|รหัสผ่านปัจจุบัน
    ยืนยันรหัสผ่านใหม่|เปลี่ยนรหัสผ่าน|บัญชีและความปลอดภัย|เข้าสู่ระบบ|สมัครใช้งาน|ออกจากระบบ ↗
    ยินดีต้อนรับกลับมา|สร้างพื้นที่ทำงานของคุณ|ที่อยู่อีเมล|รหัสผ่าน|ยืนยันรหัสผ่าน|ชื่อ-นามสกุล
    ชื่อธุรกิจ|หมายเลขโทรศัพท์ธุรกิจ (ไม่บังคับ)|เข้าสู่พื้นที่ทำงาน|สร้างบัญชีธุรกิจ|แสดง|ซ่อน
    บัตร QR ลูกค้า|พิมพ์บัตร QR|บันทึกรูปบัตร|สแกนบัตร QR ลูกค้า|ค้นหาลูกค้า|อ่าน QR จากรูปภาพ
    ค้นหาลูกค้าที่บันทึกไว้|เลือกลูกค้า|ลูกค้าใหม่ / กรอกข้อมูลด้านล่าง|เพิ่มบริการ|เพิ่มบริการ
    ชื่อบริการ|ราคา|ชื่อ|ตำแหน่ง|เพิ่มพนักงาน|เพิ่มพนักงาน|แก้ไขรายละเอียด ↗|บันทึกการเปลี่ยนแปลง|ภาษา
    ภาษาที่แสดงผล|คำอธิบายและข้อความที่ยังไม่ได้แปลจะแสดงเป็นภาษาอังกฤษ
  `,
  nl: `
    Overzicht|Afspraken|Agenda|Klanten|Diensten|Team|Instellingen|Werkruimte|WERKRUIMTE|Meldingen
    Werkruimte-instellingen|Klantenbestand|Dienstencatalogus|Je team|Nieuwe afspraak|Nieuwe boeking
    Afspraak bewerken|Afspraakdetails|Klantnaam|Telefoon / e-mail|Dienst|Teamlid|Datum|Tijd
    Duur (minuten)|Prijs van de dienst|Aanbetaling ontvangen|Status|Notities|Bevestigd|In afwachting
    Voltooid|Geannuleerd|Niet verschenen|Alle statussen|Ingepland|Annuleren|Sluiten|Afspraak opslaan ↗
    ＋ Nieuwe afspraak|Afspraak maken ↗|Alles bekijken ↗|Afspraken van vandaag|Boekingsactiviteit
    Deze week|Vorige week|Bedrijfsprofiel|Bedrijfsnaam|Soort bedrijf|Contact-e-mailadres|Telefoonnummer
    Bedrijfsadres|Website|Valuta|Openingstijden|Gesloten|Zondag|Maandag|Dinsdag|Woensdag|Donderdag
    Vrijdag|Zaterdag|Boekingsvoorkeuren|Bedrijfsinstellingen opslaan ↗|WEERGAVE|Vind je eigen stijl
    Tekstgrootte en sneltoetsen|Opnieuw instellen|Sneltoetsen inschakelen|Nieuw wachtwoord
    Huidig wachtwoord|Nieuw wachtwoord bevestigen|Wachtwoord wijzigen|Account en beveiliging|Inloggen
    Registreren|Uitloggen ↗|Welkom terug.|Maak je werkruimte aan|E-mailadres|Wachtwoord
    Wachtwoord bevestigen|Je volledige naam|Bedrijfsnaam|Zakelijk telefoonnummer (optioneel)
    Inloggen op je werkruimte|Zakelijk account aanmaken|Tonen|Verbergen|QR-klantenpas|QR-pas afdrukken
    Pas opslaan als afbeelding|QR-klantenpas scannen|Klant zoeken|QR-code uit afbeelding lezen
    Bestaande klant zoeken|Klant selecteren|Nieuwe klant / vul hieronder de gegevens in|Dienst toevoegen
    Dienst toevoegen|Naam van de dienst|Prijs|Naam|Functie|Teamlid toevoegen|Teamlid toevoegen
    Gegevens bewerken ↗|Wijzigingen opslaan|Taal|Interfacetaal
    Beschrijvingen en meldingen die nog niet zijn vertaald, worden in het Engels weergegeven.
  `,
  pl: `
    Przegląd|Wizyty|Kalendarz|Klienci|Usługi|Zespół|Ustawienia|Obszar roboczy|OBSZAR ROBOCZY
    Powiadomienia|Ustawienia obszaru roboczego|Baza klientów|Katalog usług|Twój zespół|Nowa wizyta
    Nowa rezerwacja|Edytuj wizytę|Szczegóły wizyty|Imię i nazwisko klienta|Telefon / e-mail|Usługa
    Członek zespołu|Data|Godzina|Czas trwania (min)|Cena usługi|Otrzymana zaliczka|Status|Notatki
    Potwierdzona|Oczekująca|Zakończona|Anulowana|Nieobecność|Wszystkie statusy|Zaplanowana|Anuluj
    Zamknij|Zapisz wizytę ↗|＋ Nowa wizyta|Umów wizytę ↗|Zobacz wszystkie ↗|Dzisiejsze wizyty
    Aktywność rezerwacji|Ten tydzień|Poprzedni tydzień|Profil firmy|Nazwa firmy|Rodzaj działalności
    E-mail kontaktowy|Numer telefonu|Adres firmy|Strona internetowa|Waluta|Godziny otwarcia|Zamknięte
    Niedziela|Poniedziałek|Wtorek|Środa|Czwartek|Piątek|Sobota|Preferencje rezerwacji
    Zapisz ustawienia firmy ↗|WYGLĄD|Dopasuj wygląd do siebie|Rozmiar tekstu i skróty|Resetuj
    Włącz skróty klawiszowe|Nowe hasło|Aktualne hasło|Potwierdź nowe hasło|Zmień hasło
    Konto i bezpieczeństwo|Zaloguj się|Zarejestruj się|Wyloguj się ↗|Witamy ponownie.
    Utwórz swój obszar roboczy|Adres e-mail|Hasło|Potwierdź hasło|Imię i nazwisko|Nazwa firmy
    Telefon firmowy (opcjonalnie)|Zaloguj się do obszaru roboczego|Utwórz konto firmowe|Pokaż|Ukryj
    Karta QR klienta|Drukuj kartę QR|Zapisz obraz karty|Zeskanuj kartę QR klienta|Znajdź klienta
    Odczytaj QR z obrazu|Wyszukaj klienta w bazie|Wybierz klienta|Nowy klient / wpisz dane poniżej
    Dodaj usługę|Dodaj usługę|Nazwa usługi|Cena|Imię i nazwisko|Stanowisko|Dodaj członka zespołu
    Dodaj członka zespołu|Edytuj dane ↗|Zapisz zmiany|Język|Język interfejsu
    Nieprzetłumaczone opisy i komunikaty są wyświetlane w języku angielskim.
  `,
  fa: `
    نمای کلی|قرارها|تقویم|مشتریان|خدمات|تیم|تنظیمات|فضای کاری|فضای کاری|اعلان‌ها|تنظیمات فضای کاری
    فهرست مشتریان|فهرست خدمات|تیم شما|قرار جدید|رزرو جدید|ویرایش قرار|جزئیات قرار|نام مشتری|تلفن / ایمیل
    خدمت|عضو تیم|تاریخ|ساعت|مدت (دقیقه)|قیمت خدمت|پیش‌پرداخت دریافتی|وضعیت|یادداشت‌ها|تأییدشده
    در انتظار تأیید|انجام‌شده|لغوشده|عدم حضور|همهٔ وضعیت‌ها|زمان‌بندی‌شده|لغو|بستن|ذخیرهٔ قرار ↗
    ＋ قرار جدید|ثبت قرار ↗|مشاهدهٔ همه ↗|قرارهای امروز|فعالیت رزرو|این هفته|هفتهٔ گذشته|نمایهٔ کسب‌وکار
    نام کسب‌وکار|نوع کسب‌وکار|ایمیل تماس|شماره تلفن|نشانی کسب‌وکار|وب‌سایت|واحد پول|ساعات کاری|تعطیل
    یکشنبه|دوشنبه|سه‌شنبه|چهارشنبه|پنجشنبه|جمعه|شنبه|ترجیحات رزرو|ذخیرهٔ تنظیمات کسب‌وکار ↗|ظاهر
    حال‌وهوای خود را انتخاب کنید|اندازهٔ متن و میان‌برها|بازنشانی|فعال‌سازی میان‌برهای صفحه‌کلید
    گذرواژهٔ جدید|گذرواژهٔ فعلی|تکرار گذرواژهٔ جدید|به‌روزرسانی گذرواژه|حساب و امنیت|ورود|ثبت‌نام|خروج ↗
    دوباره خوش آمدید.|فضای کاری خود را بسازید|نشانی ایمیل|گذرواژه|تکرار گذرواژه|نام و نام خانوادگی
    نام کسب‌وکار|تلفن کسب‌وکار (اختیاری)|ورود به فضای کاری|ایجاد حساب کسب‌وکار|نمایش|پنهان کردن
    کارت QR مشتری|چاپ کارت QR|ذخیرهٔ تصویر کارت|اسکن کارت QR مشتری|یافتن مشتری|خواندن تصویر QR
    جست‌وجوی مشتری ثبت‌شده|انتخاب مشتری|مشتری جدید / جزئیات را در زیر وارد کنید|افزودن خدمت|افزودن خدمت
    نام خدمت|قیمت|نام|سمت|افزودن عضو تیم|افزودن عضو تیم|ویرایش جزئیات ↗|ذخیرهٔ تغییرات|زبان
    زبان رابط کاربری|توضیحات و پیام‌هایی که هنوز ترجمه نشده‌اند به انگلیسی نمایش داده می‌شوند.
  `,
  sw: `
    Muhtasari|Miadi|Kalenda|Wateja|Huduma|Timu|Mipangilio|Eneo la kazi|ENEO LA KAZI|Arifa
    Mipangilio ya eneo la kazi|Orodha ya wateja|Orodha ya huduma|Timu yako|Miadi mpya|Weka nafasi mpya
    Hariri miadi|Maelezo ya miadi|Jina la mteja|Simu / barua pepe|Huduma|Mwanatimu|Tarehe|Saa
    Muda (dakika)|Bei ya huduma|Amana iliyopokelewa|Hali|Madokezo|Imethibitishwa|Inasubiri|Imekamilika
    Imeghairiwa|Hakufika|Hali zote|Imepangwa|Ghairi|Funga|Hifadhi miadi ↗|＋ Miadi mpya|Weka miadi ↗
    Tazama zote ↗|Miadi ya leo|Shughuli za uwekaji nafasi|Wiki hii|Wiki iliyopita|Wasifu wa duka
    Jina la duka|Aina ya biashara|Barua pepe ya mawasiliano|Nambari ya simu|Anwani ya duka|Tovuti|Sarafu
    Saa za kufungua|Imefungwa|Jumapili|Jumatatu|Jumanne|Jumatano|Alhamisi|Ijumaa|Jumamosi
    Mapendeleo ya uwekaji nafasi|Hifadhi mipangilio ya duka ↗|MWONEKANO|Chagua mwonekano wako
    Ukubwa wa maandishi na njia za mkato|Weka upya|Washa njia za mkato za kibodi|Nenosiri jipya
    Nenosiri la sasa|Thibitisha nenosiri jipya|Sasisha nenosiri|Akaunti na usalama|Ingia|Jisajili
    Ondoka ↗|Karibu tena.|Unda eneo lako la kazi|Anwani ya barua pepe|Nenosiri|Thibitisha nenosiri
    Jina lako kamili|Jina la biashara|Simu ya biashara (si lazima)|Ingia kwenye eneo la kazi
    Fungua akaunti ya biashara|Onyesha|Ficha|Pasi ya QR ya mteja|Chapisha pasi ya QR
    Hifadhi picha ya pasi|Changanua pasi ya QR ya mteja|Tafuta mteja|Soma picha ya QR
    Tafuta mteja aliyehifadhiwa|Chagua mteja|Mteja mpya / jaza maelezo hapa chini|Ongeza huduma mpya
    Ongeza huduma|Jina la huduma|Bei|Jina|Wadhifa|Ongeza mwanatimu mpya|Ongeza mwanatimu
    Hariri maelezo ↗|Hifadhi mabadiliko|Lugha|Lugha ya kiolesura
    Maelezo na jumbe ambazo hazijatafsiriwa zitaonyeshwa kwa Kiingereza.
  `,
};

// "Keep a copy of your workspace", the heading of the backups panel.
const backupSectionLabels = {
  es: 'Guarda una copia de tu espacio de trabajo',
  fr: 'Conservez une copie de votre espace de travail',
  de: 'Sicherungskopie Ihres Arbeitsbereichs',
  pt: 'Guarde uma cópia do seu espaço de trabalho',
  ar: 'احتفظ بنسخة احتياطية من مساحة عملك',
  hi: 'अपने वर्कस्पेस की एक कॉपी रखें',
  zh: '保存工作区副本',
  si: 'ඔබේ වැඩ අවකාශයේ පිටපතක් තබා ගන්න',
  ta: 'உங்கள் பணியிடத்தின் நகலை வைத்திருங்கள்',
  bn: 'আপনার ওয়ার্কস্পেসের একটি কপি রাখুন',
  ur: 'اپنی ورک اسپیس کا بیک اپ رکھیں',
  ru: 'Сохраняйте копию рабочего пространства',
  ja: 'ワークスペースのコピーを保存',
  ko: '워크스페이스 사본 보관',
  it: 'Conserva una copia della tua area di lavoro',
  tr: 'Çalışma alanınızın yedeğini alın',
  id: 'Simpan salinan ruang kerja Anda',
  vi: 'Lưu bản sao không gian làm việc',
  th: 'เก็บสำเนาพื้นที่ทำงานของคุณ',
  nl: 'Bewaar een kopie van je werkruimte',
  pl: 'Zachowaj kopię swojego obszaru roboczego',
  fa: 'از فضای کاری خود نسخهٔ پشتیبان نگه دارید',
  sw: 'Weka nakala ya eneo lako la kazi',
};

// "Layout direction", "Automatic (follow language)", "Left to right (LTR)"
// and "Right to left (RTL)".
const directionLabels = {
  es: ['Dirección del diseño', 'Automática (según el idioma)', 'De izquierda a derecha (LTR)', 'De derecha a izquierda (RTL)'],
  fr: ['Sens de la mise en page', 'Automatique (selon la langue)', 'De gauche à droite (LTR)', 'De droite à gauche (RTL)'],
  de: ['Layoutrichtung', 'Automatisch (je nach Sprache)', 'Von links nach rechts (LTR)', 'Von rechts nach links (RTL)'],
  pt: ['Direção do layout', 'Automática (conforme o idioma)', 'Da esquerda para a direita (LTR)', 'Da direita para a esquerda (RTL)'],
  ar: ['اتجاه التخطيط', 'تلقائي (حسب اللغة)', 'من اليسار إلى اليمين (LTR)', 'من اليمين إلى اليسار (RTL)'],
  hi: ['लेआउट की दिशा', 'स्वचालित (भाषा के अनुसार)', 'बाएँ से दाएँ (LTR)', 'दाएँ से बाएँ (RTL)'],
  zh: ['布局方向', '自动（跟随语言）', '从左到右（LTR）', '从右到左（RTL）'],
  si: ['පිරිසැලසුමේ දිශාව', 'ස්වයංක්‍රීය (භාෂාව අනුව)', 'වමේ සිට දකුණට (LTR)', 'දකුණේ සිට වමට (RTL)'],
  ta: ['தளவமைப்புத் திசை', 'தானியங்கு (மொழியைப் பின்பற்று)', 'இடமிருந்து வலம் (LTR)', 'வலமிருந்து இடம் (RTL)'],
  bn: ['লেআউটের দিক', 'স্বয়ংক্রিয় (ভাষা অনুযায়ী)', 'বাম থেকে ডান (LTR)', 'ডান থেকে বাম (RTL)'],
  ur: ['لے آؤٹ کی سمت', 'خودکار (زبان کے مطابق)', 'بائیں سے دائیں (LTR)', 'دائیں سے بائیں (RTL)'],
  ru: ['Направление интерфейса', 'Автоматически (по языку)', 'Слева направо (LTR)', 'Справа налево (RTL)'],
  ja: ['レイアウトの方向', '自動（言語に合わせる）', '左から右（LTR）', '右から左（RTL）'],
  ko: ['레이아웃 방향', '자동(언어에 따름)', '왼쪽에서 오른쪽(LTR)', '오른쪽에서 왼쪽(RTL)'],
  it: ['Direzione del layout', 'Automatica (in base alla lingua)', 'Da sinistra a destra (LTR)', 'Da destra a sinistra (RTL)'],
  tr: ['Yerleşim yönü', 'Otomatik (dile göre)', 'Soldan sağa (LTR)', 'Sağdan sola (RTL)'],
  id: ['Arah tata letak', 'Otomatis (ikuti bahasa)', 'Kiri ke kanan (LTR)', 'Kanan ke kiri (RTL)'],
  vi: ['Hướng bố cục', 'Tự động (theo ngôn ngữ)', 'Trái sang phải (LTR)', 'Phải sang trái (RTL)'],
  th: ['ทิศทางเลย์เอาต์', 'อัตโนมัติ (ตามภาษา)', 'ซ้ายไปขวา (LTR)', 'ขวาไปซ้าย (RTL)'],
  nl: ['Richting van de indeling', 'Automatisch (op basis van taal)', 'Van links naar rechts (LTR)', 'Van rechts naar links (RTL)'],
  pl: ['Kierunek układu', 'Automatycznie (zgodnie z językiem)', 'Od lewej do prawej (LTR)', 'Od prawej do lewej (RTL)'],
  fa: ['جهت چیدمان', 'خودکار (مطابق زبان)', 'چپ به راست (LTR)', 'راست به چپ (RTL)'],
  sw: ['Mwelekeo wa mpangilio', 'Otomatiki (fuata lugha)', 'Kushoto kwenda kulia (LTR)', 'Kulia kwenda kushoto (RTL)'],
};

// "Employees", the page of the team in the sidebar.
const employeeLabels = {
  es: 'Empleados',
  fr: 'Employés',
  de: 'Mitarbeitende',
  pt: 'Funcionários',
  ar: 'الموظفون',
  hi: 'कर्मचारी',
  zh: '员工',
  si: 'සේවකයින්',
  ta: 'பணியாளர்கள்',
  bn: 'কর্মচারী',
  ur: 'ملازمین',
  ru: 'Сотрудники',
  ja: '従業員',
  ko: '직원',
  it: 'Dipendenti',
  tr: 'Çalışanlar',
  id: 'Karyawan',
  vi: 'Nhân viên',
  th: 'พนักงาน',
  nl: 'Medewerkers',
  pl: 'Pracownicy',
  fa: 'کارکنان',
  sw: 'Wafanyakazi',
};
