-- Member cards. The centre's card (centre_data.tCst_Card) is written by
-- the owner's job only: who the card is from its issuing shop's images, its
-- money and count from the journal. What a shop sends of a card is its image
-- (its latest reading of the card: who it is, its count and balance), kept
-- as the sender's own row; the job takes the issuer's image as who the card
-- is, and any shop's reading as its claim of one count of the card.
create table centre_data.tCentre_CardImage (
  sCardNo text not null,
  sShopNo text not null,            -- the shop that sent it
  bIssuer boolean not null,         -- it names the sender as the card's issuer
  nExchCount integer,               -- the count it shows
  cBalance numeric,                 -- and the balance
  jCard jsonb not null,             -- the whole image
  nState integer not null default 0, -- 0 new, 1 taken
  sUsedBy text,                     -- the journal row whose claim it made, once taken as one
  dtArrived timestamptz not null default now(),
  nArrival bigserial,
  primary key (sCardNo, sShopNo));
create index tCentre_CardImage_new on centre_data.tCentre_CardImage (sCardNo) where nState = 0;

-- Why a shop's image of a card is refused as it arrives (read without
-- locking anything): its number is in another shop's prefix while it names
-- the sender as issuer, the centre holds the card under another shop while
-- the image names the sender, or the image names an issuer the card does not
-- have. Null for an image that is kept.
create function public.CentreCardImageRefusal(sMe text, sCard text, sStatedIssuer text, out sKind text, out sReason text)
language plpgsql stable security definer set search_path = public, pg_temp
as $$
declare
  issuer text;
  holder text;
begin
  select d.sShopNo into issuer from centre_data.tCst_Card d where d.sCardNo = sCard;
  if not found then
    holder := public.CentreCardNumberOwner(sCard);
    if sStatedIssuer is not distinct from sMe and holder is not null and holder <> sMe then
      sKind := 'prefix';
      sReason := format('卡号%s在%s店的卡号段内，%s店不能发行', sCard, holder, sMe);
    end if;
  elsif issuer is distinct from sMe and sStatedIssuer is not distinct from sMe then
    sKind := 'issued';
    sReason := format('会员卡%s已由%s店发行，%s店不能再发行同号的卡', sCard, coalesce(issuer, '中心'), sMe);
  elsif issuer is distinct from sMe and sStatedIssuer is distinct from issuer then
    sKind := 'issuer';
    sReason := format('会员卡%s由%s店发行，本店上传的卡写的发卡店是%s', sCard, coalesce(issuer, '中心'),
                      coalesce(sStatedIssuer, ''));
  end if;
end
$$;

-- Keeps a shop's image of a card as its own row (a new reading replaces the
-- one before; one that shows another count or balance may claim a count
-- again) and wakes the owner's job at the commit.
create function public.CentreKeepCardImage(sMe text, jImage jsonb) returns void
language plpgsql security definer set search_path = public, pg_temp
set lock_timeout = '5s' set statement_timeout = '30s'
as $$
declare
  card text := jImage->>'scardno';
  count integer := (jImage->>'nexchcount')::integer;
  balance numeric := coalesce((jImage->>'cinputcash')::numeric, 0) + coalesce((jImage->>'cfreecost')::numeric, 0);
begin
  insert into centre_data.tCentre_CardImage as i (sCardNo, sShopNo, bIssuer, nExchCount, cBalance, jCard)
  values (card, sMe, jImage->>'sshopno' is not distinct from sMe, count, balance, jImage)
  on conflict (sCardNo, sShopNo) do update
    set bIssuer = excluded.bIssuer, nExchCount = excluded.nExchCount, cBalance = excluded.cBalance,
        jCard = excluded.jCard, nState = 0, dtArrived = now(), nArrival = excluded.nArrival,
        sUsedBy = case when (i.nExchCount, i.cBalance) is not distinct from (excluded.nExchCount, excluded.cBalance)
                       then i.sUsedBy end;
  perform pg_notify('centre_moves', '');
end
$$;

-- A card image arriving through the view tCst_Card. The owner writes the
-- centre's card as it stands.
create function public.CentrePutCard() returns trigger
language plpgsql security definer set search_path = public, pg_temp
set lock_timeout = '5s' set statement_timeout = '30s'
as $$
declare
  me text := public.CentreShopNo();
  v record;
begin
  if not public.CentreIsShop() then
    delete from centre_data.tCst_Card d where d.sCardNo = NEW.sCardNo;
    insert into centre_data.tCst_Card
      select (jsonb_populate_record(null::centre_data.tCst_Card, to_jsonb(NEW))).*;
    return NEW;
  end if;
  if me is null then
    raise exception '中心登录用户不是门店';
  end if;
  select * into v from public.CentreCardImageRefusal(me, NEW.sCardNo, NEW.sShopNo);
  if v.sKind is not null then
    perform public.CentreRefuse(me, 'tCst_Card', v.sKind, NEW.sCardNo, v.sReason,
                                to_jsonb(NEW) - 'sidcard' - 'spsw');
    return null;
  end if;
  perform public.CentreKeepCardImage(me, to_jsonb(NEW));
  return NEW;
end
$$;

revoke all on function public.CentreCardImageRefusal(text, text, text), public.CentreKeepCardImage(text, jsonb),
  public.CentrePutCard() from public;

create trigger put instead of insert on public.tCst_Card for each row execute function public.CentrePutCard();

-- Why a card-number prefix cannot be given to a shop: it lies inside or
-- around another shop's prefix (the cards of one would be the other's too),
-- or another shop issued a card the centre holds under it. Null when it can.
create function public.CentrePrefixClash(sGiven text, sToShop text) returns text
language sql stable
as $$
  select coalesce(
    (select format('card-number prefix %s of shop %s lies inside or around prefix %s of shop %s',
                   sGiven, sToShop, p.sPrefix, p.sShopNo)
       from public.tCentre_CardPrefix p
      where p.sShopNo <> sToShop and (left(p.sPrefix, char_length(sGiven)) = sGiven
                                      or left(sGiven, char_length(p.sPrefix)) = p.sPrefix)
      order by p.sPrefix limit 1),
    (select format('card-number prefix %s of shop %s: the centre holds card %s of shop %s under it',
                   sGiven, sToShop, c.sCardNo, c.sShopNo)
       from centre_data.tCst_Card c
      where left(c.sCardNo, char_length(sGiven)) = sGiven and c.sShopNo is distinct from sToShop
      order by c.sCardNo limit 1))
$$;
revoke all on function public.CentrePrefixClash(text, text) from public;

-- The prefixes the chain gives are checked as they are given.
create function public.CentreCheckPrefix() returns trigger
language plpgsql
as $$
declare
  clash text := public.CentrePrefixClash(NEW.sPrefix, NEW.sShopNo);
begin
  if clash is not null then
    raise exception '%', clash;
  end if;
  return NEW;
end
$$;
revoke all on function public.CentreCheckPrefix() from public;
create trigger no_clash before insert or update on public.tCentre_CardPrefix
  for each row execute function public.CentreCheckPrefix();
